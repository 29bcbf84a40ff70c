#!/usr/bin/env python3
"""The contract generator refuses trip-monitoring and freight-payment data that breaks the modules'
figures or the rules of twins, item names and schema references: each case edits a copy of a data
file in a temporary folder and expects the generator to fail naming the fault."""
import os
import shutil
import subprocess
import sys
import tempfile

gen, services = sys.argv[1], sys.argv[2]

CASES = {
    'WSIntegracaoRavex': [
        ('a twin under another XML name', 'class 3 ReturnDataset2 xml=ReturnDataset ns=@trip_monitoring twin=ReturnDataset',
         'class 3 ReturnDataset2 xml=ReturnDataset3 ns=@trip_monitoring twin=ReturnDataset', 'is no twin of ReturnDataset'),
        ('a shared XML name without the twin marker', ' twin=ReturnDataset\n', '\n', 'XML name ReturnDataset registered twice'),
        ('a twin registered before its partner', 'array 19 ArrayOfAnomalia2 of=Anomalia ns=@trip_monitoring xml=ArrayOfAnomalia\n',
         'array 19 ArrayOfAnomalia2 of=Anomalia ns=@trip_monitoring xml=ArrayOfAnomalia twin=ArrayOfAnomalia\n',
         'ArrayOfAnomalia2 registered before its twin ArrayOfAnomalia'),
        ('an item name dropped', ' item=Table1', ' item=-', 'items is 5, expected 6'),
        ('an array member without its item marker', '  member Entregas ArrayOfEntrega opt item=-\n',
         '  member Entregas ArrayOfEntrega opt\n', 'names no item name'),
        ('an item marker on a text member', '  member Mensagem string opt\n', '  member Mensagem string opt item=-\n',
         'item name on a non-array member'),
        ('a member lost its opt', '  member CDMONIT string opt\n', '  member CDMONIT string\n',
         'opt-members is 199, expected 200'),
        ('a schema reference turned into text', 'member schema IXMLDocument ref', 'member schema string ref',
         'destructors is 25, expected 26'),
        ('an HTTP operation dropped', 'op ConsultarPlacaDisponivel result=StatusVeiculo\n  param Login string secret\n'
         '  param Senha string secret\n  param Placa string\n', '', 'operations is 48, expected 49'),
    ],
    'WS_PamCard': [
        ('the field list without its item name', ' item=fields', '', 'names no item name'),
        ('an extra field member', '  member value string opt unq secret\n',
         '  member value string opt unq secret\n  member label string opt unq\n', 'opt-members is 5, expected 4'),
    ],
}

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for module, cases in CASES.items():
        data = os.path.join(services, module, module + '.contract')
        text = open(data, encoding='utf-8').read()
        ok = subprocess.run([sys.executable, gen, data, os.path.join(tmp, 'ok'), module], capture_output=True, text=True)
        if ok.returncode != 0:
            print('FAIL: %s: the committed data file is refused: %s' % (module, ok.stderr))
            failures += 1
        for label, old, new, message in cases:
            if old not in text:
                print('FAIL: %s: %s: the fixture text is not in the data file' % (module, label))
                failures += 1
                continue
            path = os.path.join(tmp, 'case.contract')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text.replace(old, new, 1))
            shutil.copyfile(os.path.splitext(data)[0] + '.members', os.path.join(tmp, 'case.members'))
            r = subprocess.run([sys.executable, gen, path, os.path.join(tmp, 'out'), module], capture_output=True, text=True)
            if r.returncode == 0 or message not in r.stderr:
                print('FAIL: %s: %s: exit %d, %s' % (module, label, r.returncode, r.stderr.strip()))
                failures += 1
            else:
                print('ok: %s: %s: %s' % (module, label, r.stderr.strip()))
sys.exit(1 if failures else 0)
