#!/usr/bin/env python3
"""The generator refuses invoice, transport-document and manifest data that break their figures: each case
edits a copy of a module's data file in a temporary folder and expects a failure naming the fault."""
import os
import subprocess
import sys
import tempfile

gen, nfe, cte, mdfe = sys.argv[1:5]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(cte))))

CASES = [
    (nfe, 'the one date parameter no longer registered',
     [('  param dataEntregaNotaCliente TXSDateTime nil', '  param dataEntregaNotaCliente TXSDateTime')],
     'param-infos is 81, expected 82'),
    (nfe, 'a carried enumeration that lists values of its own',
     [('shape=WSCargas:TipoPessoa\n', 'shape=WSCargas:TipoPessoa\n  values Fisica Juridica\n')], 'lists no values'),
    (nfe, 'an enumeration carried from a type the cargo module lacks',
     [('shape=WSCargas:TipoPessoa\n', 'shape=WSCargas:TipoPessoaNFe\n')], 'WSCargas has no enum TipoPessoaNFe'),
    (nfe, 'two members out of ordinal order',
     [('  member ChaveAcesso string opt nil\n  member DataEntregaNota string opt nil\n',
       '  member DataEntregaNota string opt nil\n  member ChaveAcesso string opt nil\n')],
     'members of Canhoto2 are not in ordinal order'),
    (nfe, 'the product record no longer the wire shape of the cargo product',
     [('  member Altura TXSDecimal opt\n', '  member Altura TXSDecimal opt nil\n')],
     'Produto2 differs from WSCargas:Produto3 at member 1'),
    (mdfe, 'a company record whose member type differs from the invoice module',
     [('  member Fax string opt nil\n', '  member Fax Integer opt nil\n')], 'Empresa3 differs from WSNFe:Empresa4 at member 18'),
    (nfe, 'an owned member of the order record turned into text',
     [('  member CentroCusto CentroCusto2 opt nil', '  member CentroCusto string opt nil')],
     'Pedido2 released-objects is 31, expected 32'),
    (mdfe, 'an enumeration registered after the class that uses it',
     [('enum 7 TipoModalMDFe', 'enum 39 TipoModalMDFe'), ('class 39 MDFeAquaviario2', 'class 7 MDFeAquaviario2')],
     'registered after its first use in MDFeAquaviario2'),
    (mdfe, 'a carried class in another namespace than its source',
     [('class 92 Schedule2 xml=Schedule ns=Dominio.ObjetosDeValor.Embarcador.Carga', 'class 92 Schedule2 xml=Schedule ns=Dominio.ObjetosDeValor.Embarcador.Frota')],
     'Schedule2 is ns=Dominio.ObjetosDeValor.Embarcador.Frota here but'),
    (mdfe, 'a carried class re-bound to a type of another XML name',
     [('class 99 Porto2 xml=Porto ', 'class 99 Porto2 xml=Cais ')],
     'type Porto2 is (Dominio.ObjetosDeValor.Embarcador.Carga, Cais) here but (Dominio.ObjetosDeValor.Embarcador.Carga, Porto) in'),
    (mdfe, 'a carried class that lists members of its own',
     [('element=93:Schedule shape=WSCargas:Schedule2', 'element=93:Schedule shape=WSCargas:Schedule2\n  member Extra string opt')],
     'lists no members'),
    (mdfe, 'a string parameter turned into an unregistered integer',
     [('  param chaveMDFe string', '  param chaveMDFe Integer')], 'parameters of type Integer is 13, expected 12'),
    (mdfe, 'an enumeration the cargo module does not have',
     [('enum 7 TipoModalMDFe ns=Dominio.ObjetosDeValor.Embarcador.Enumeradores\n  values Todos Rodoviario Aquaviario',
       'enum 7 TipoModalMDFe ns=Dominio.ObjetosDeValor.Embarcador.Enumeradores shape=WSCargas:TipoModalMDFe')],
     'WSCargas has no enum TipoModalMDFe'),
    (mdfe, 'the fixed end of the sequence broken',
     [('expect sequence ends=TipoOperacao2,TipoOperacao,ArrayOfTipoOperacao,', 'expect sequence ends=TipoOperacao2,ArrayOfTipoOperacao,TipoOperacao,')],
     'the registration sequence ends'),
    (cte, 'an owned member of the sent document turned into text',
     [('  member CTeAnulacao CTeAnulacao2 opt nil', '  member CTeAnulacao string opt nil')],
     'CTe3 released-objects is 24, expected 25'),
    (cte, 'a nillable member of the first half made plain',
     [('  member DataEmissaoFatura TXSDateTime opt nil', '  member DataEmissaoFatura TXSDateTime opt')],
     'group documents-a nil is 274, expected 275'),
    (cte, 'an item name dropped',
     [('expect classes=119 elements=119 arrays=49 enums=62 items=53', 'expect classes=119 elements=119 arrays=49 enums=62 items=54')],
     'items is 53, expected 54'),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for data, base in ((nfe, 'WSNFe'), (cte, 'WSCTe'), (mdfe, 'WSMDFe')):
        ok = subprocess.run([sys.executable, gen, data, os.path.join(tmp, base), base], capture_output=True, text=True)
        if ok.returncode != 0:
            print('FAIL: the committed %s data file is refused: %s' % (base, ok.stderr))
            failures += 1
    for data, label, edits, message in CASES:
        text = open(data, encoding='utf-8').read()
        broken = text
        for old, new in edits:
            if old not in broken:
                print('FAIL: %s: the fixture text is not in the data file' % label)
                failures += 1
                break
            broken = broken.replace(old, new, 1)
        else:
            # The copy keeps the folder layout, so its `uses` lines still find the modules it carries from.
            base = os.path.splitext(os.path.basename(data))[0]
            for d, _, names in os.walk(root):
                for n in names:
                    if n.endswith(('.contract', '.members')):
                        to = os.path.join(tmp, 'case', os.path.relpath(d, root))
                        os.makedirs(to, exist_ok=True)
                        with open(os.path.join(to, n), 'w', encoding='utf-8') as f:
                            f.write(open(os.path.join(d, n), encoding='utf-8').read())
            path = os.path.join(tmp, 'case', 'services', base, base + '.contract')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(broken)
            r = subprocess.run([sys.executable, gen, path, os.path.join(tmp, 'out'), 'Case'], capture_output=True, text=True)
            if r.returncode == 0 or message not in r.stderr:
                print('FAIL: %s: expected a failure naming %r, got %r' % (label, message, r.stderr.strip()))
                failures += 1
print('%d failure(s)' % failures)
sys.exit(1 if failures else 0)
