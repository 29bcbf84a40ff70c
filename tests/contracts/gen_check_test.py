#!/usr/bin/env python3
"""The contract generator refuses data that breaks the module's figures: each case edits a copy
of the cargo data file in a temporary folder and expects the generator to fail naming the fault."""
import os
import shutil
import subprocess
import sys
import tempfile

gen, data = sys.argv[1], sys.argv[2]
text = open(data, encoding='utf-8').read()

CASES = [
    ('a member dropped from the integration record', '  member Adicional7 string opt nil\n', '',
     'CargaIntegracao2 members is 268, expected 269'),
    ('an owned member turned into text', '  member Averbacao Averbacao2 opt nil\n', '  member Averbacao string opt nil\n',
     'CargaIntegracao2 owned is 91, expected 92'),
    ('a wrong item name', 'member BlocosCarregamento ArrayOfBlocoCarregamento2 opt nil item=BlocoCarregamento',
     'member BlocosCarregamento ArrayOfBlocoCarregamento2 opt nil item=Bloco', 'item name of CargaIntegracao2.BlocosCarregamento'),
    ('a registration place repeated', 'array 1 ArrayOfDocumentacao', 'array 2 ArrayOfDocumentacao', 'without gaps or repeats'),
    ('a parameter in the wrong namespace', 'param carregamentoIntegracao Carregamento4 ns=Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira',
     'param carregamentoIntegracao Carregamento4 ns=Dominio.ObjetosDeValor.WebService.Carga', 'its type lies in'),
    ('an operation dropped', 'op AtualizarPrevisaoEntrega result=RetornoOfboolean2\n', '', 'operations is 100, expected 101'),
    ('an enumeration value lost', ' Poupança ', ' ', 'values of TipoContaBanco is 3, expected 4'),
    ('a member dropped from a class no figure names', '  member DigitoAgencia string opt nil\n', '',
     'members of DadosBancarios2 is 5, checked-in count 6'),
    ('an enumeration parameter with flags', 'param forma FormaAverbacaoCTE ns=Dominio.Enumeradores noflags',
     'param forma FormaAverbacaoCTE ns=Dominio.Enumeradores', 'without flags'),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    ok = subprocess.run([sys.executable, gen, data, os.path.join(tmp, 'ok'), 'WSCargas'], capture_output=True, text=True)
    if ok.returncode != 0:
        print('FAIL: the committed data file is refused:', ok.stderr)
        failures += 1
    for label, old, new, message in CASES:
        if old not in text:
            print('FAIL: %s: the fixture text is not in the data file' % label)
            failures += 1
            continue
        path = os.path.join(tmp, 'case.contract')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text.replace(old, new, 1))
        shutil.copyfile(os.path.splitext(data)[0] + '.members', os.path.join(tmp, 'case.members'))
        r = subprocess.run([sys.executable, gen, path, os.path.join(tmp, 'out'), 'WSCargas'], capture_output=True, text=True)
        if r.returncode == 0 or message not in r.stderr:
            print('FAIL: %s: exit %d, %s' % (label, r.returncode, r.stderr.strip()))
            failures += 1
        else:
            print('ok: %s: %s' % (label, r.stderr.strip()))
sys.exit(1 if failures else 0)
