#!/usr/bin/env python3
"""Emits a form class's component members from its form data: a header <Class>_members.h holding a
struct <Class>_Members with one typed pointer per component the data creates, and BindMembers, which
finds them all once the data is loaded. The form class derives from the struct.

    gen_form_members.py ROOT OUT.h CLASS DESC...
    DESC = NAME|KIND|OVER|FILE[,FILE...]

A description line describes the class being generated and each class it stands on (OVER, empty for none):
KIND `form` is one class over one form file (a layer over OVER's forms when it opens with
`inherited`); KIND `shared` is a C++ base of several forms holding the components that all of its
files add over OVER, with the same class in each. A class's struct leaves out what OVER already
has. The build stops, naming the file and line, on a class this table does not know, on an
`inherited` line naming a component no base form has, and on a name used again with another class."""
import os
import re
import sys

# Classes form data may name: the C++ type of the member and the header declaring it.
CLASSES = {
    'TLabel': ('ui::Label', 'platform/ui/controls.h'),
    'TEdit': ('ui::Edit', 'platform/ui/controls.h'),
    'TMemo': ('ui::Memo', 'platform/ui/controls.h'),
    'TButton': ('ui::Button', 'platform/ui/controls.h'),
    'TSpeedButton': ('ui::SpeedButton', 'platform/ui/controls.h'),
    'TCheckBox': ('ui::CheckBox', 'platform/ui/controls.h'),
    'TRadioButton': ('ui::RadioButton', 'platform/ui/controls.h'),
    'TRadioGroup': ('ui::RadioGroup', 'platform/ui/controls.h'),
    'TComboBox': ('ui::ComboBox', 'platform/ui/controls.h'),
    'TDateEdit': ('ui::DateEdit', 'platform/ui/date_edit.h'),
    'TPanel': ('ui::Panel', 'platform/ui/controls.h'),
    'TGroupBox': ('ui::GroupBox', 'platform/ui/controls.h'),
    'TToolBar': ('ui::ToolBar', 'platform/ui/controls.h'),
    'TToolButton': ('ui::ToolButton', 'platform/ui/controls.h'),
    'TBevel': ('ui::Bevel', 'platform/ui/controls.h'),
    'TImage': ('ui::Image', 'platform/ui/controls.h'),
    'TPageControl': ('ui::PageControl', 'platform/ui/controls.h'),
    'TTabSheet': ('ui::TabSheet', 'platform/ui/controls.h'),
    'TDBGrid': ('ui::DBGrid', 'platform/ui/grid.h'),
    'TColumn': ('ui::GridColumn', 'platform/ui/grid.h'),
    'TQuery': ('ui::QueryComponent', 'platform/ui/grid.h'),
    'TDataSource': ('ui::DataSource', 'platform/ui/grid.h'),
    'TPopupMenu': ('ui::PopupMenu', 'platform/ui/menu.h'),
    'TMenuItem': ('ui::MenuItem', 'platform/ui/menu.h'),
    'TSaveDialog': ('ui::SaveDialog', 'platform/ui/dialogs.h'),
    'TPrintDialog': ('ui::PrintDialog', 'platform/ui/dialogs.h'),
    'TNumEdit': ('TNumEdit', 'frame/controls/numedit.h'),
}
INHERITED = 'inherited'
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
KEYWORDS = {'alignas', 'alignof', 'and', 'asm', 'auto', 'bool', 'break', 'case', 'catch', 'char', 'class', 'const',
            'constexpr', 'continue', 'default', 'delete', 'do', 'double', 'else', 'enum', 'explicit', 'export',
            'extern', 'false', 'float', 'for', 'friend', 'goto', 'if', 'inline', 'int', 'long', 'mutable',
            'namespace', 'new', 'not', 'nullptr', 'operator', 'or', 'private', 'protected', 'public', 'register',
            'return', 'short', 'signed', 'sizeof', 'static', 'struct', 'switch', 'template', 'this', 'throw',
            'true', 'try', 'typedef', 'typename', 'union', 'unsigned', 'using', 'virtual', 'void', 'volatile',
            'while', 'xor', 'NULL', 'EOF', 'errno', 'assert'}


class Fail(Exception):
    pass


def tokens(s, where):
    """The words of a component line; a quoted value (with \\" and \\\\) stays one word."""
    out, i = [], 0
    while i < len(s):
        while i < len(s) and s[i] == ' ':
            i += 1
        if i >= len(s):
            break
        tok = ''
        while i < len(s) and s[i] != ' ':
            if s[i] == '"':
                i += 1
                closed = False
                while i < len(s):
                    if s[i] == '\\' and i + 1 < len(s):
                        tok += s[i + 1]
                        i += 2
                        continue
                    if s[i] == '"':
                        closed, i = True, i + 1
                        break
                    tok += s[i]
                    i += 1
                if not closed:
                    raise Fail('%s: a quote is not closed' % where)
            else:
                tok += s[i]
                i += 1
        out.append(tok)
    return out


def read_form(path, label):
    """The component lines of a form file after its first (the form itself), as the loader reads
    them: list properties ("SQL:" and the more indented lines below it) and comments skipped.
    Returns (root is inherited, [(name, class, where)])."""
    lines = []
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f.read().split('\n'), 1):
            raw = raw.rstrip('\r')
            stripped = raw.lstrip(' ')
            if stripped:
                lines.append((n, len(raw) - len(stripped), stripped))
    comps, root_inherited, first, i = [], False, True, 0
    while i < len(lines):
        n, indent, body = lines[i]
        where = '%s:%d' % (label, n)
        if body.startswith('#'):
            i += 1
            continue
        if body.endswith(':') and ' ' not in body and '=' not in body:
            i += 1
            while i < len(lines) and lines[i][1] > indent:
                i += 1
            continue
        toks = tokens(body, where)
        if len(toks) < 2:
            raise Fail('%s: expected a class and a name' % where)
        cls, name = toks[0], toks[1]
        if first:
            root_inherited, first = cls.lower() == INHERITED, False
        else:
            comps.append((name, cls, where))
        i += 1
    if first:
        raise Fail('%s: the file has no form line' % label)
    return root_inherited, comps


class Generator:
    def __init__(self, root, descs):
        self.root = root
        self.descs = descs
        self.known_cache = {}

    def label(self, path):
        return os.path.relpath(path, self.root)

    def desc(self, name):
        if name not in self.descs:
            raise Fail('class %s is named as a base but has no desc' % name)
        return self.descs[name]

    def known(self, name):
        """Every component a form of class `name` has (lower-cased name -> (name, class)): its
        members and those of the classes it stands on."""
        if not name:
            return {}
        if name not in self.known_cache:
            k = dict(self.known(self.desc(name)['over']))
            for m in self.members(name):
                k[m[0].lower()] = (m[0], m[1])
            self.known_cache[name] = k
        return self.known_cache[name]

    def added(self, path, over, base):
        """The components a form file adds over `base` (the known components of OVER), checked."""
        label = self.label(path)
        root_inherited, comps = read_form(path, label)
        if root_inherited and not over:
            raise Fail('%s: the form opens with "inherited" but names no base form (OVER in CMake)' % label)
        seen = dict(base)
        out = []
        for name, cls, where in comps:
            key = name.lower()
            if cls.lower() == INHERITED:
                if key not in seen:
                    raise Fail('%s: inherited %s: no base form has a component of that name' % (where, name))
                continue
            if cls not in CLASSES:
                raise Fail('%s: %s %s: the member generator does not know the class %s; add it to CLASSES in '
                           'cmake/gen_form_members.py with its C++ type and header' % (where, cls, name, cls))
            if key in seen:
                if seen[key][1] != cls:
                    raise Fail('%s: %s %s: the form already has %s as a %s' % (where, cls, name, seen[key][0], seen[key][1]))
                continue  # a line over a component the form has changes that component
            if not IDENT.match(name) or name in KEYWORDS:
                raise Fail('%s: %s %s: the name is not a C++ identifier a member can take' % (where, cls, name))
            seen[key] = (name, cls)
            out.append((name, cls, where))
        return out

    def members(self, name):
        s = self.desc(name)
        base = self.known(s['over'])
        if s['kind'] == 'form':
            if len(s['files']) != 1:
                raise Fail('class %s: a form class has one form file, not %d' % (name, len(s['files'])))
            return self.added(s['files'][0], s['over'], base)
        if s['kind'] == 'shared':
            per_file = [self.added(f, s['over'], base) for f in s['files']]
            rest = [{m[0].lower(): m[1] for m in ms} for ms in per_file[1:]]
            return [m for m in per_file[0] if all(r.get(m[0].lower()) == m[1] for r in rest)]
        raise Fail('class %s: unknown kind %s' % (name, s['kind']))

    def header(self, name):
        s = self.desc(name)
        ms = self.members(name)
        sources = ', '.join(self.label(f) for f in s['files'])
        includes = sorted({CLASSES[m[1]][1] for m in ms})
        struct = name + '_Members'
        out = ['// Members of %s: the components its form data creates, and the routine that finds them.' % name,
               '// Generated from %s by cmake/gen_form_members.py; change the form data, not this file.' % sources,
               '#pragma once', '', '#include "platform/ui/form_members.h"']
        out += ['#include "%s"' % h for h in includes]
        out += ['', 'struct %s {' % struct]
        out += ['    %s* %s = nullptr;' % (CLASSES[cls][0], n) for n, cls, _ in ms]
        if ms:
            out.append('')
        out += ['    // Run once the form data is loaded; `absent` names the components an edition removed.',
                '    void BindMembers([[maybe_unused]] const ui::Component& form,',
                '                     [[maybe_unused]] const ui::AbsentComponents& absent = {}) {']
        out += ['        ui::BindMember(form, %s, "%s", absent);' % (n, n) for n, _, _ in ms]
        out += ['    }', '};', '']
        return '\n'.join(out)


def parse_spec(text):
    parts = text.split('|')
    if len(parts) != 4 or not parts[0] or not parts[3]:
        raise Fail('bad desc %r: expected NAME|KIND|OVER|FILE[,FILE...]' % text)
    return parts[0], dict(kind=parts[1], over=parts[2], files=parts[3].split(','))


def main(argv):
    if len(argv) < 5:
        raise Fail('usage: gen_form_members.py ROOT OUT.h CLASS DESC...')
    root, out, name = argv[1], argv[2], argv[3]
    descs = dict(parse_spec(a) for a in argv[4:])
    text = Generator(root, descs).header(name)
    os.makedirs(os.path.dirname(out) or '.', exist_ok=True)
    tmp = out + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, out)


if __name__ == '__main__':
    try:
        main(sys.argv)
    except (Fail, OSError) as e:
        sys.stderr.write('form members: %s\n' % e)
        sys.exit(1)
