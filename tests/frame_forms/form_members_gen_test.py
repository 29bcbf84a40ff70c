#!/usr/bin/env python3
"""The form member generator over small form files in a temporary folder: what a layer and a shared
base get as members, the faults it refuses naming the file and line, and code asking for a component
the form lacks, which does not compile.

    form_members_gen_test.py GENERATOR SOURCE_ROOT CXX"""
import os
import re
import subprocess
import sys
import tempfile

gen, root, cxx = sys.argv[1], sys.argv[2], sys.argv[3]

BASE = '''# a base form
TForm F_Base Caption="Base"
  TPanel Panel_ToolBar Align=top
    TSpeedButton B_Ok Caption="&OK"
  TQuery Q_Lista DatabaseName=Data_Base
    SQL:
      select codigo
      from dravo.config_dravo
'''
LAYER = '''inherited F_Camada Caption="Camada"
  inherited B_Ok Caption="&Sim"
  TSpeedButton B_Ok Hint="the same class again only changes it"
  TLabel lblNome Caption="Nome"
  TNumEdit edtCodigo Value=0
  TPopupMenu PopupMenu1
    TMenuItem Sair1 Caption="&Sair"
'''
OTHER = '''inherited F_Outra
  TLabel lblNome Caption="Nome"
  TEdit edtCodigo
  TMenuItem Sair1 Caption="&Sair"
'''

passed = failures = 0


def check(ok, label, detail=''):
    global passed, failures
    print('%s: %s%s' % ('ok' if ok else 'FAIL', label, (': ' + detail) if detail and not ok else ''))
    passed += 1 if ok else 0
    failures += 0 if ok else 1


def run(tmp, name, specs):
    out = os.path.join(tmp, 'out', name + '_members.h')
    r = subprocess.run([sys.executable, gen, tmp, out, name] + specs, capture_output=True, text=True)
    text = open(out, encoding='utf-8').read() if r.returncode == 0 else ''
    return r, text


def members(text):
    return re.findall(r'^    (\S+)\* (\w+) = nullptr;$', text, re.M)


with tempfile.TemporaryDirectory() as tmp:
    def write(name, text):
        path = os.path.join(tmp, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        return path

    base, layer, other = write('base.form', BASE), write('camada.form', LAYER), write('outra.form', OTHER)
    base_spec = 'F_Base|form||' + base

    r, text = run(tmp, 'F_Base', [base_spec])
    check(r.returncode == 0 and members(text) == [('ui::Panel', 'Panel_ToolBar'), ('ui::SpeedButton', 'B_Ok'),
                                                  ('ui::QueryComponent', 'Q_Lista')],
          'a form gets one typed member per component, the SQL lines are no components', r.stderr + text)

    r, text = run(tmp, 'F_Camada', ['F_Camada|form|F_Base|' + layer, base_spec])
    check(r.returncode == 0 and members(text) == [('ui::Label', 'lblNome'), ('TNumEdit', 'edtCodigo'),
                                                  ('ui::PopupMenu', 'PopupMenu1'), ('ui::MenuItem', 'Sair1')],
          'a layer gets only what it adds over its base', r.stderr + text)
    check('#include "frame/controls/numedit.h"' in text and '#include "platform/ui/menu.h"' in text,
          'a layer includes the headers of its members\' classes', text)

    r, text = run(tmp, 'Comum', ['Comum|shared|F_Base|%s,%s' % (layer, other), base_spec])
    check(r.returncode == 0 and members(text) == [('ui::Label', 'lblNome'), ('ui::MenuItem', 'Sair1')],
          'a shared base gets what all its forms add with the same class', r.stderr + text)

    FAULTS = [
        ('a class the generator does not know', 'camada.form', '  TLabel lblNome', '  TFancyGrid lblNome',
         'camada.form:4: TFancyGrid lblNome: the member generator does not know the class TFancyGrid'),
        ('inherited naming what no base form has', 'camada.form', '  inherited B_Ok', '  inherited B_Nada',
         'camada.form:2: inherited B_Nada: no base form has a component of that name'),
        ('a name used again with another class', 'camada.form', '  TLabel lblNome', '  TLabel B_Ok',
         'camada.form:4: TLabel B_Ok: the form already has B_Ok as a TSpeedButton'),
        ('a name no member can take', 'camada.form', '  TLabel lblNome', '  TLabel delete',
         'camada.form:4: TLabel delete: the name is not a C++ identifier'),
        ('an open quote', 'camada.form', 'Caption="Nome"', 'Caption="Nome', 'camada.form:4: a quote is not closed'),
    ]
    for label, name, old, new, message in FAULTS:
        broken = write('broken_' + name, LAYER.replace(old, new, 1))
        r, _ = run(tmp, 'F_Camada', ['F_Camada|form|F_Base|' + broken, base_spec])
        check(r.returncode != 0 and message.replace(name, 'broken_' + name) in r.stderr, 'refused: ' + label,
              'exit %d, %s' % (r.returncode, r.stderr.strip()))
    r, _ = run(tmp, 'F_Camada', ['F_Camada|form||' + layer])
    check(r.returncode != 0 and 'names no base form' in r.stderr, 'refused: a layer with no base form', r.stderr)

    # Code asking for a component the form lacks does not build; the compiler names it.
    run(tmp, 'F_Base', [base_spec])
    run(tmp, 'F_Camada', ['F_Camada|form|F_Base|' + layer, base_spec])
    code = '''#include "F_Base_members.h"
#include "F_Camada_members.h"
struct Formulario : F_Base_Members, F_Camada_Members {
    int Usa() { return (B_Ok != nullptr) + (lblNome != nullptr) + (%s != nullptr); }
};
'''
    for label, member, builds in [('code using the members of the form builds', 'Sair1', True),
                                  ('code asking for a component the form lacks does not build', 'B_Inexistente', False)]:
        src = write('uso.cpp', code % member)
        r = subprocess.run([cxx, '-std=c++20', '-fsyntax-only', '-I', root, '-I', os.path.join(tmp, 'out'), src],
                           capture_output=True, text=True)
        check((r.returncode == 0) == builds and (builds or 'B_Inexistente' in r.stderr), label,
              r.stderr.strip()[:400])

print('%d passed, %d failed' % (passed, failures))
sys.exit(1 if failures else 0)
