#!/usr/bin/env python3
"""Generates the C++ classes, descriptors and registration routine of one contract module from its
data file, after checking the data against the figures the file's `expect` lines give. Any
mismatch stops the build with a message naming the figure."""
import os
import re
import sys
import unicodedata

SCALARS = {
    'string': ('String', 'std::string'), 'WideString': ('String', 'std::string'),
    'Boolean': ('Boolean', 'bool'), 'Byte': ('Byte', 'uint8_t'), 'SmallInt': ('SmallInt', 'int16_t'),
    'Integer': ('Integer', 'int32_t'), 'Int64': ('Int64', 'int64_t'), 'Double': ('Double', 'double'),
    'Variant': ('Variant', '::rtl::Variant'),
}
META_CHUNKS = 6
OWNED_SCALARS = {'TXSDateTime': 'DateTime', 'TXSDecimal': 'Decimal'}
FLAGS = {'opt': 1, 'unb': 2, 'nil': 4, 'unq': 8, 'attr': 16, 'text': 32, 'any': 64, 'ref': 128, 'qual': 256}
ARRAY_PRIMITIVE_XML = {'string': 'string', 'Variant': 'anyType', 'Integer': 'int'}
# Names the C library or C++ reserve as macros or keywords; an identifier equal to one gets a '_'.
RESERVED = {'NULL', 'EOF', 'TRUE', 'FALSE', 'DOMAIN', 'OVERFLOW', 'UNDERFLOW', 'EDOM', 'ERANGE', 'errno',
            'stdin', 'stdout', 'stderr', 'assert', 'delete', 'new', 'default', 'class', 'union', 'register',
            'auto', 'int', 'long', 'short', 'char', 'float', 'double', 'bool', 'true', 'false', 'this',
            'operator', 'template', 'typename', 'namespace', 'private', 'public', 'protected', 'signed',
            'unsigned', 'volatile', 'const', 'static', 'extern', 'inline', 'virtual', 'friend', 'case',
            'switch', 'break', 'continue', 'return', 'goto', 'do', 'while', 'for', 'if', 'else', 'try',
            'catch', 'throw', 'enum', 'struct', 'typedef', 'sizeof', 'void', 'export', 'module', 'import'}


class Fail(Exception):
    pass


def ident(name):
    """A C++ identifier for a wire name: letters outside ASCII lose their accents."""
    s = unicodedata.normalize('NFKD', name).encode('ascii', 'ignore').decode()
    s = re.sub(r'[^A-Za-z0-9_]', '_', s)
    if not s or s[0].isdigit():
        s = '_' + s
    return s + '_' if s in RESERVED else s


def cstr(s):
    out = '"'
    for b in s.encode('utf-8'):
        c = chr(b)
        if c in '"\\':
            out += '\\' + c
        elif 32 <= b < 127:
            out += c
        else:
            out += '\\%03o' % b
    return out + '"'


def parse(path):
    mod = dict(expect=[], ops=[], types={}, order=[], interface=None)
    cur = None
    with open(path, encoding='utf-8') as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].rstrip() if not raw.lstrip().startswith('values') else raw.rstrip()
            if raw.lstrip().startswith('#') or not line.strip():
                continue
            indented = line.startswith(' ')
            words = line.split()
            kw, args = words[0], words[1:]
            kv = {a.split('=', 1)[0]: a.split('=', 1)[1] for a in args if '=' in a}
            bare = [a for a in args if '=' not in a]
            where = '%s:%d' % (os.path.basename(path), lineno)
            if not indented:
                cur = None
            if kw == 'module':
                mod['name'], mod['cxx'] = bare[0], kv['cxx']
            elif kw == 'expect':
                mod['expect'].append((where, bare, kv))
            elif kw == 'interface':
                mod['interface'] = dict(name=bare[0], **kv)
            elif kw == 'op':
                cur = dict(name=bare[0], result=kv['result'], params=[], where=where)
                mod['ops'].append(cur)
            elif kw == 'param':
                cur['params'].append(dict(name=bare[0], type=bare[1], nil='nil' in bare[2:],
                                          noflags='noflags' in bare[2:], ns=kv.get('ns'), items=kv.get('items')))
            elif kw in ('class', 'enum', 'array'):
                seq, name = int(bare[0]), bare[1]
                if name in mod['types']:
                    raise Fail('%s: type %s declared twice' % (where, name))
                t = dict(kind=kw, seq=seq, name=name, ns=kv['ns'], xml=kv.get('xml', name), group=kv.get('group'),
                         where=where, shape=kv.get('shape'))
                if kw == 'class':
                    es, en = kv['element'].split(':')
                    t.update(members=[], element=en, element_seq=int(es))
                elif kw == 'array':
                    t['of'] = kv['of']
                else:
                    t['values'] = []
                mod['types'][name] = t
                mod['order'].append((seq, kw, name))
                if kw == 'class':
                    mod['order'].append((t['element_seq'], 'element', name))
                cur = t
            elif kw == 'member':
                flags = [a for a in bare[2:] if a in FLAGS]
                cur['members'].append(dict(name=bare[0], type=bare[1], flags=flags, item=kv.get('item'),
                                           secret='secret' in bare[2:], where=where))
            elif kw == 'values':
                cur['values'] = line.split()[1:]
            else:
                raise Fail('%s: unknown statement %s' % (where, kw))
    return mod


def member_kind(mod, m):
    t = m['type']
    if t in SCALARS:
        return SCALARS[t][0]
    if t in OWNED_SCALARS:
        return OWNED_SCALARS[t]
    tt = mod['types'].get(t)
    if not tt:
        raise Fail('%s: member %s has unknown type %s' % (m['where'], m['name'], t))
    return {'class': 'Object', 'enum': 'Enum', 'array': 'Array'}[tt['kind']]


def element_kind(mod, a):
    t = a['of']
    if t in SCALARS:
        return SCALARS[t][0]
    tt = mod['types'].get(t)
    if not tt:
        raise Fail('%s: array %s of unknown type %s' % (a['where'], a['name'], t))
    return {'class': 'Object', 'enum': 'Enum'}[tt['kind']]


def is_owned(mod, m):
    k = member_kind(mod, m)
    if k in ('Object', 'DateTime', 'Decimal'):
        return True
    return k == 'Array' and element_kind(mod, mod['types'][m['type']]) == 'Object'


def item_xml(mod, arr):
    if arr['of'] in ARRAY_PRIMITIVE_XML:
        return ARRAY_PRIMITIVE_XML[arr['of']]
    return mod['types'][arr['of']]['xml']


def check(mod):
    types = mod['types']
    classes = [t for t in types.values() if t['kind'] == 'class']
    arrays = [t for t in types.values() if t['kind'] == 'array']
    enums = [t for t in types.values() if t['kind'] == 'enum']
    order = sorted(mod['order'])
    seqs = [o[0] for o in order]
    if seqs != list(range(1, len(seqs) + 1)):
        raise Fail('registration places are not 1..%d without gaps or repeats' % len(seqs))
    # Members: types known, arrays carry an item name equal to their element's XML name.
    items = 0
    for c in classes:
        if not c['members']:
            raise Fail('%s: class %s has no member' % (c['where'], c['name']))
        seen = set()
        for m in c['members']:
            if m['name'] in seen:
                raise Fail('%s: member %s repeated in %s' % (m['where'], m['name'], c['name']))
            seen.add(m['name'])
            k = member_kind(mod, m)
            if k == 'Array':
                items += 1
                want = item_xml(mod, types[m['type']])
                if m['item'] != want:
                    raise Fail('%s: item name of %s.%s is %s, its element is %s' % (m['where'], c['name'], m['name'], m['item'], want))
            elif m['item']:
                raise Fail('%s: item name on a non-array member %s.%s' % (m['where'], c['name'], m['name']))
        # Accessor names must not collide (M, SetM, M_Specified).
        names = set()
        for m in c['members']:
            for n in (ident(m['name']), 'Set' + ident(m['name']), ident(m['name']) + '_Specified'):
                if n in names:
                    raise Fail('%s: accessor %s of %s collides' % (m['where'], n, c['name']))
                names.add(n)
    for c in classes:
        if c['element_seq'] < c['seq']:
            raise Fail('%s: element class %s registered before its members class' % (c['where'], c['element']))
    # An element class follows its members class directly when nothing but item names come between.
    pos = {(k, n): s for s, k, n in order}
    following = sum(1 for c in classes if c['element_seq'] == c['seq'] + 1)
    # Array element types and namespaces.
    for a in arrays:
        if is_stream(a):
            continue
        ek = element_kind(mod, a)
        if ek in ('Object', 'Enum') and types[a['of']]['ns'] != a['ns']:
            raise Fail('%s: array %s not in the namespace of its element' % (a['where'], a['name']))
        if ek not in ('Object', 'Enum') and a['ns'] != '@arrays':
            raise Fail('%s: array of plain values %s outside the arrays namespace' % (a['where'], a['name']))
        if a['xml'] != 'ArrayOf' + item_xml(mod, a):
            raise Fail('%s: array %s has XML name %s' % (a['where'], a['name'], a['xml']))
    # Names unique; XML names unique per namespace except members/element pairs.
    allnames = {}
    for c in classes:
        for n in (c['name'], c['element']):
            if n in allnames:
                raise Fail('class name %s used twice' % n)
            allnames[n] = c
    for t in arrays + enums:
        if t['name'] in allnames:
            raise Fail('type name %s used twice' % t['name'])
        allnames[t['name']] = t
    xmlkeys = {}
    for t in classes + arrays + enums:
        key = (t['ns'], t['xml'])
        if key in xmlkeys:
            raise Fail('XML name %s registered twice in %s (%s, %s)' % (t['xml'], t['ns'], xmlkeys[key], t['name']))
        xmlkeys[key] = t['name']
    for e in enums:
        if len(e['values']) != len(set(e['values'])):
            raise Fail('%s: enumeration %s repeats a value' % (e['where'], e['name']))
        if len(set(v.lower() for v in e['values'])) != len(e['values']):
            raise Fail('%s: enumeration %s has values that differ only in case' % (e['where'], e['name']))
        if len(set(ident(v) for v in e['values'])) != len(e['values']):
            raise Fail('%s: enumeration %s has values with the same identifier' % (e['where'], e['name']))
        if len(e['values']) > 256:
            raise Fail('%s: enumeration %s does not fit in a byte' % (e['where'], e['name']))
    # Operations and parameter rules.
    ptypes = {}
    results = {}
    for op in mod['ops']:
        rt = types.get(op['result'])
        if not rt or rt['kind'] != 'class' or not op['result'].startswith('RetornoOf'):
            raise Fail('%s: result %s of %s is not an envelope class' % (op['where'], op['result'], op['name']))
        results[op['result']] = results.get(op['result'], 0) + 1
        for p in op['params']:
            t = p['type']
            tt = types.get(t)
            key = t if t in SCALARS or t in OWNED_SCALARS else ('enum' if tt and tt['kind'] == 'enum' else 'class-or-array')
            if key == 'class-or-array' and not tt:
                raise Fail('%s: parameter %s has unknown type %s' % (op['where'], p['name'], t))
            ptypes[key] = ptypes.get(key, 0) + 1
            if tt:
                if p['ns'] is None and tt['ns'] != 'Dominio.ObjetosDeValor.WebService.Carga' and tt['kind'] != 'enum':
                    raise Fail('%s: parameter %s of %s lies in %s but its row names no namespace' % (op['where'], p['name'], op['name'], tt['ns']))
                if p['ns'] is not None and p['ns'] != tt['ns']:
                    raise Fail('%s: parameter %s names %s, its type lies in %s' % (op['where'], p['name'], p['ns'], tt['ns']))
                if tt['kind'] == 'array' and not is_stream(tt) and p['items'] != item_xml(mod, tt):
                    raise Fail('%s: parameter %s has items %s, expected %s' % (op['where'], p['name'], p['items'], item_xml(mod, tt)))
                if tt['kind'] == 'enum' and not p['noflags']:
                    raise Fail('%s: enumeration parameter %s must be registered without flags' % (op['where'], p['name']))
            elif p['nil'] and t not in ('Boolean', 'TXSDecimal'):
                raise Fail('%s: (nil) on parameter %s of type %s' % (op['where'], p['name'], t))
    namespaces = set(t['ns'] for t in classes + arrays + enums)
    figures = {
        'operations': len(mod['ops']), 'results': len(results), 'registrations': len(order),
        'namespaces': len(namespaces), 'classes': len(classes), 'elements': len(classes),
        'arrays': len(arrays), 'enums': len(enums), 'items': items,
        'elements-following': following, 'elements-later': len(classes) - following,
        'suffix2': sum(1 for c in classes if c['name'] == c['xml'] + '2'),
        'suffix-other': sum(1 for c in classes if c['name'] != c['xml'] + '2'),
        'elements-plain': sum(1 for c in classes if c['element'] == c['xml']),
        'elements-numbered': sum(1 for c in classes if c['element'] != c['xml']),
        'arrays-renamed': sum(1 for a in arrays if a['xml'] != a['name']),
        'arrays-of-classes': sum(1 for a in arrays if element_kind(mod, a) == 'Object'),
    }
    for where, bare, kv in mod['expect']:
        if not bare:
            got = figures
            label = ''
        elif bare[0] == 'enum-namespace':
            got = {}
            for e in enums:
                got[e['ns']] = got.get(e['ns'], 0) + 1
            label = 'enumerations in '
        elif bare[0] == 'param-types':
            got, label = ptypes, 'parameters of type '
        elif bare[0] == 'result-uses':
            got, label = results, 'operations returning '
        elif bare[0] == 'enum-size':
            got, label = {e['name']: len(e['values']) for e in enums}, 'values of '
        elif bare[0] == 'class':
            c = types.get(bare[1])
            if not c:
                raise Fail('%s: no class %s' % (where, bare[1]))
            got = {'members': len(c['members']), 'owned': sum(1 for m in c['members'] if is_owned(mod, m))}
            label = bare[1] + ' '
        elif bare[0] == 'module':
            continue  # checked by check_module_figures
        elif bare[0] == 'group':
            g = bare[1]
            gc = [c for c in classes if c['group'] == g]
            got = {'classes': len(gc), 'members': sum(len(c['members']) for c in gc),
                   'nil': sum(1 for c in gc for m in c['members'] if 'nil' in m['flags']),
                   'enums': sum(1 for e in enums if e['group'] == g), 'arrays': sum(1 for a in arrays if a['group'] == g)}
            label = 'group %s ' % g
        else:
            raise Fail('%s: unknown figure %s' % (where, bare[0]))
        for k, v in kv.items():
            if got.get(k, 0) != int(v):
                raise Fail('%s: %s%s is %s, expected %s' % (where, label, k, got.get(k, 0), v))


# ------------------------------------------------------------------ emit

def cxx_field_type(mod, m):
    ns = '::' + mod['cxx'] + '::'
    t = m['type']
    if t in SCALARS:
        return SCALARS[t][1]
    if t in OWNED_SCALARS:
        return 'std::unique_ptr<::soap::%s>' % t
    tt = mod['types'][t]
    if tt['kind'] == 'class':
        return 'std::unique_ptr<%s%s>' % (ns, t)
    if tt['kind'] == 'enum':
        return ns + t
    ek = element_kind(mod, tt)
    if ek == 'Object':
        return 'std::vector<std::unique_ptr<%s%s>>' % (ns, tt['of'])
    if ek == 'Enum':
        return 'std::vector<%s%s>' % (ns, tt['of'])
    return 'std::vector<%s>' % SCALARS[tt['of']][1]


def object_type(mod, m):
    t = m['type']
    if t in OWNED_SCALARS:
        return '::soap::' + t
    return '::%s::%s' % (mod['cxx'], t)


def emit_header(mod, out):
    cx = mod['cxx']
    w = out.append
    w('// Generated from %s.contract: the classes, enumerations and registration of the contract module.' % mod['name'])
    w('// Do not edit: change the data file and rebuild.')
    w('#pragma once\n')
    w('#include <cstdint>\n#include <memory>\n#include <string>\n#include <vector>\n')
    w('#include "platform/rtl/variant.h"\n#include "platform/soap/remotable.h"\n#include "platform/soap/typeinfo.h"\n')
    w('namespace %s {\n' % cx)
    types = mod['types']
    for _, kind, name in sorted(mod['order']):
        t = types[name]
        if kind == 'enum':
            w('enum class %s : uint8_t { %s };' % (name, ', '.join(ident(v) for v in t['values'])))
    w('')
    for _, kind, name in sorted(mod['order']):
        if kind == 'class':
            w('class %s;\nclass %s;' % (name, types[name]['element']))
    w('')
    for _, kind, name in sorted(mod['order']):
        if kind != 'class':
            continue
        c = types[name]
        owns = any(is_owned(mod, m) for m in c['members'])
        w('class %s : public ::soap::TRemotable {\npublic:' % name)
        if owns:
            w('    %s();\n    ~%s() override;' % (name, name))
        w('    const ::soap::TypeInfo& Type() const override;\n    static const ::soap::TypeInfo& StaticType();\n')
        for m in c['members']:
            mi = ident(m['name'])
            ft = cxx_field_type(mod, m)
            k = member_kind(mod, m)
            opt = 'opt' in m['flags']
            if k in ('Object', 'DateTime', 'Decimal'):
                ot = object_type(mod, m)
                w('    %s* %s() const { return F%s.get(); }' % (ot, mi, mi))
                w('    [[nodiscard]] std::unique_ptr<%s> Set%s(std::unique_ptr<%s> value);' % (ot, mi, ot))
            elif k == 'Array' and element_kind(mod, types[m['type']]) == 'Object':
                w('    const %s& %s() const { return F%s; }' % (ft, mi, mi))
                w('    [[nodiscard]] %s Set%s(%s value);' % (ft, mi, ft))
            else:
                w('    const %s& %s() const { return F%s; }' % (ft, mi, mi))
                w('    void Set%s(%s value);' % (mi, ft))
            if opt:
                w('    bool %s_Specified() const { return F%s_Specified; }' % (mi, mi))
        w('\nprivate:')
        for m in c['members']:
            mi = ident(m['name'])
            ft = cxx_field_type(mod, m)
            init = '{}'
            w('    %s F%s%s;' % (ft, mi, init))
            if 'opt' in m['flags']:
                w('    bool F%s_Specified = false;' % mi)
        w('};\n')
        w('class %s : public %s {\npublic:\n    const ::soap::TypeInfo& Type() const override;\n    static const ::soap::TypeInfo& StaticType();\n};\n' % (c['element'], name))
    w('// Registers the port type and every type of the module, once however often it is called.')
    w('void Register();')
    w('// Steps the module\'s counter back; registrations stay with the library.')
    w('void Finalize();')
    w('// The port type descriptors and array/enumeration descriptors, for look-ups.')
    if mod['interface']:
        w('const ::soap::InterfaceInfo& %sInterface();' % mod['interface']['name'])
    w('const ::soap::TypeInfo* FindType(const char* name);')
    w('\n}  // namespace %s' % cx)


def emit_classes(mod, names, out):
    w = out.append
    cx = mod['cxx']
    types = mod['types']
    w('// Generated from %s.contract: setters and destructors of contract classes.' % mod['name'])
    w('#include "%s_types.h"\n' % mod['base'])
    w('namespace %s {\n' % cx)
    for name in names:
        c = types[name]
        owned_arrays = [m for m in c['members'] if member_kind(mod, m) == 'Array' and is_owned(mod, m)]
        owned_objects = [m for m in c['members'] if member_kind(mod, m) in ('Object', 'DateTime', 'Decimal')]
        if owned_arrays or owned_objects:
            w('%s::%s() = default;\n' % (name, name))
            w('%s::~%s() {' % (name, name))
            w('    // Arrays of objects first, slot by slot, then the object members, in declaration order.')
            for m in owned_arrays:
                mi = ident(m['name'])
                w('    for (auto& slot : F%s) {\n        auto taken = std::move(slot);\n        slot = nullptr;\n        taken.reset();\n    }\n    F%s.clear();' % (mi, mi))
            for m in owned_objects:
                w('    { auto taken = std::move(F%s); F%s = nullptr; taken.reset(); }' % (ident(m['name']), ident(m['name'])))
            w('}\n')
        for m in c['members']:
            mi = ident(m['name'])
            ft = cxx_field_type(mod, m)
            k = member_kind(mod, m)
            spec = '    F%s_Specified = true;\n' % mi if 'opt' in m['flags'] else ''
            if k in ('Object', 'DateTime', 'Decimal'):
                ot = object_type(mod, m)
                w('std::unique_ptr<%s> %s::Set%s(std::unique_ptr<%s> value) {' % (ot, name, mi, ot))
                w('    ::soap::TRemotable::Adopted(value.get());\n    auto old = std::move(F%s);\n    F%s = std::move(value);\n%s    return old;\n}\n' % (mi, mi, spec))
            elif k == 'Array' and element_kind(mod, types[m['type']]) == 'Object':
                w('%s %s::Set%s(%s value) {' % (ft, name, mi, ft))
                w('    for (auto& e : value) ::soap::TRemotable::Adopted(e.get());\n    auto old = std::move(F%s);\n    F%s = std::move(value);\n%s    return old;\n}\n' % (mi, mi, spec))
            else:
                w('void %s::Set%s(%s value) {\n    F%s = std::move(value);\n%s}\n' % (name, mi, ft, mi, spec))
    w('}  // namespace %s' % cx)


def emit_meta(mod, out):
    w = out.append
    cx = mod['cxx']
    types = mod['types']
    iface = mod['interface']
    order = sorted(mod['order'])
    hdr = mod['files'].setdefault(mod['base'] + '_meta.h', [])
    hdr.append('// Generated: descriptors of the module, shared by its generated sources.\n#pragma once\n')
    hdr.append('#include "%s_types.h"\n\nnamespace %s::detail {\n' % (mod['base'], cx))
    hdr.append('inline constexpr const char* kModule = %s;' % cstr(mod['name']))
    for _, kind, name in order:
        if kind == 'class':
            hdr.append('extern const ::soap::TypeInfo kT_%s;\nextern const ::soap::TypeInfo kT_%s;' % (name, types[name]['element']))
        elif kind != 'element':
            hdr.append('extern const ::soap::TypeInfo kT_%s;' % name)
    hdr.append('\n}  // namespace %s::detail' % cx)
    def chunk_start(o):
        o.append('// Generated from %s.contract: type descriptors and member tables.' % mod['name'])
        o.append('#include "%s_meta.h"\n' % mod['base'])
        o.append('namespace %s::detail {\n' % cx)
        o.append('using ::soap::TRemotable;\nusing ::soap::Kind;\n')
    chunks = [mod['files'].setdefault('%s_meta%d.cpp' % (mod['base'], i + 1), []) for i in range(META_CHUNKS)]
    for c in chunks:
        chunk_start(c)
    w = chunks[0].append
    nclass = 0
    for _, kind, name in order:
        t = types[name]
        if kind == 'enum':
            w('const char* const kV_%s[] = {%s};' % (name, ', '.join(cstr(v) for v in t['values'])))
            w('const ::soap::TypeInfo kT_%s{::soap::TypeKind::Enum, %s, kModule, nullptr, nullptr, {}, kV_%s};' % (name, cstr(name), name))
        elif kind == 'array':
            ek = element_kind(mod, t)
            el = '&kT_%s' % t['of'] if ek in ('Object', 'Enum') else 'nullptr'
            w('const ::soap::TypeInfo kT_%s{::soap::TypeKind::Array, %s, kModule, nullptr, nullptr, {}, {}, Kind::%s, %s};' % (name, cstr(name), ek, el))
    w('')
    for _, kind, name in order:
        if kind != 'class':
            continue
        w = chunks[min(META_CHUNKS - 1, nclass * META_CHUNKS // len([1 for o in order if o[1] == 'class']))].append
        nclass += 1
        c = types[name]
        el = c['element']
        w('std::unique_ptr<TRemotable> New_%s() { return std::make_unique<%s>(); }' % (name, name))
        w('std::unique_ptr<TRemotable> New_%s() { return std::make_unique<%s>(); }' % (el, el))
        rows = []
        for m in c['members']:
            mi = ident(m['name'])
            k = member_kind(mod, m)
            flags = sum(FLAGS[f] for f in m['flags'])
            tref = '&kT_%s' % m['type'] if m['type'] in types else 'nullptr'
            C = 'static_cast<const %s&>(o)' % name
            M = 'static_cast<%s&>(o)' % name
            spec = '+[](const TRemotable& o) { return %s.%s_Specified(); }' % (C, mi) if 'opt' in m['flags'] else 'nullptr'
            value = set_value = obj = set_obj = count = item = set_items = enum_at = 'nullptr'
            ft = cxx_field_type(mod, m)
            if k in ('Object', 'DateTime', 'Decimal'):
                ot = object_type(mod, m)
                obj = '+[](const TRemotable& o) -> const TRemotable* { return %s.%s(); }' % (C, mi)
                set_obj = ('+[](TRemotable& o, std::unique_ptr<TRemotable> v) -> std::unique_ptr<TRemotable> { '
                           'return %s.Set%s(std::unique_ptr<%s>(static_cast<%s*>(v.release()))); }' % (M, mi, ot, ot))
            elif k == 'Enum':
                value = '+[](const TRemotable& o) -> const void* { return &%s.%s(); }' % (C, mi)
                set_value = '+[](TRemotable& o, void* v) { %s.Set%s(static_cast<%s>(*static_cast<uint8_t*>(v))); }' % (M, mi, ft)
            elif k == 'Array':
                at = types[m['type']]
                ek = element_kind(mod, at)
                if ek == 'Object':
                    et = '::%s::%s' % (cx, at['of'])
                    count = '+[](const TRemotable& o) -> size_t { return %s.%s().size(); }' % (C, mi)
                    item = '+[](const TRemotable& o, size_t i) -> const TRemotable* { return %s.%s()[i].get(); }' % (C, mi)
                    set_items = ('+[](TRemotable& o, std::vector<std::unique_ptr<TRemotable>>&& v) { '
                                 'std::vector<std::unique_ptr<%s>> items; items.reserve(v.size()); '
                                 'for (auto& e : v) items.emplace_back(static_cast<%s*>(e.release())); '
                                 'auto old = %s.Set%s(std::move(items)); (void)old; }' % (et, et, M, mi))
                elif ek == 'Enum':
                    et = '::%s::%s' % (cx, at['of'])
                    count = '+[](const TRemotable& o) -> size_t { return %s.%s().size(); }' % (C, mi)
                    enum_at = '+[](const TRemotable& o, size_t i) -> uint8_t { return static_cast<uint8_t>(%s.%s()[i]); }' % (C, mi)
                    set_value = ('+[](TRemotable& o, void* v) { std::vector<%s> items; '
                                 'for (uint8_t b : *static_cast<std::vector<uint8_t>*>(v)) items.push_back(static_cast<%s>(b)); '
                                 '%s.Set%s(std::move(items)); }' % (et, et, M, mi))
                else:
                    value = '+[](const TRemotable& o) -> const void* { return &%s.%s(); }' % (C, mi)
                    set_value = '+[](TRemotable& o, void* v) { %s.Set%s(std::move(*static_cast<%s*>(v))); }' % (M, mi, ft)
            else:
                value = '+[](const TRemotable& o) -> const void* { return &%s.%s(); }' % (C, mi)
                set_value = '+[](TRemotable& o, void* v) { %s.Set%s(std::move(*static_cast<%s*>(v))); }' % (M, mi, ft)
            rows.append('    {%s, %d, Kind::%s, %s, %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s},' % (
                cstr(m['name']), flags, k, tref, 'true' if m['secret'] else 'false', spec, value, set_value, obj, set_obj,
                count, item, set_items, enum_at))
        w('const ::soap::MemberInfo kM_%s[] = {\n%s\n};' % (name, '\n'.join(rows)))
        w('const ::soap::TypeInfo kT_%s{::soap::TypeKind::Class, %s, kModule, nullptr, &New_%s, kM_%s};' % (name, cstr(name), name, name))
        w('const ::soap::TypeInfo kT_%s{::soap::TypeKind::Class, %s, kModule, &kT_%s, &New_%s};\n' % (el, cstr(el), name, el))
    for c in chunks:
        c.append('}  // namespace %s::detail' % cx)
    w = out.append
    w('// Generated from %s.contract: the port type and the registration routine.' % mod['name'])
    w('#include <cstring>\n#include <string>\n')
    w('#include "%s_meta.h"' % mod['base'])
    w('#include "platform/soap/registry.h"\n#include "platform/soap/settings.h"\n')
    w('namespace %s {\n' % cx)
    w('using namespace detail;\nnamespace {\n')
    # Interface descriptor.
    if iface:
        for i, op in enumerate(mod['ops']):
            if op['params']:
                w('const ::soap::ParamDesc kP_%d[] = {%s};' % (i, ', '.join('{%s, %s}' % (cstr(p['name']), cstr(p['type'])) for p in op['params'])))
        w('const ::soap::OperationDesc kOps[] = {')
        for i, op in enumerate(mod['ops']):
            w('    {%s, %s, %s},' % (cstr(op['name']), ('kP_%d' % i) if op['params'] else '{}', cstr(op['result'])))
        w('};')
        w('const ::soap::InterfaceInfo kI_%s{%s, %s, kModule, kOps};\n' % (iface['name'], cstr(iface['name']), cstr(iface['guid'])))
    # Registration.
    w('int32_t g_init_counter = 0;\n')
    w(ns_helper(mod))
    if iface:
        w('void RegisterPortType() {')
        w('    auto& inv = ::soap::InvRegistry();')
        w('    const std::string service = ::soap::Namespaces().service;')
        w('    const std::string result_option = "[Namespace=\\"" + Ns("VOZ.WebService") + "\\"]";')
        w('    inv.RegisterInterface(kI_%s, service, %s, "", "");' % (iface['name'], cstr(iface['encoding'])))
        w('    inv.RegisterDefaultSOAPAction(kI_%s, service + %s);' % (iface['name'], cstr(iface['action'])))
        if iface.get('style') == 'document':
            w('    inv.RegisterInvokeOptions(kI_%s, ::soap::ioDocument);' % iface['name'])
        for op in mod['ops']:
            I = 'kI_' + iface['name']
            w('    inv.RegisterMethodInfo(%s, %s, "", %s, 5);' % (I, cstr(op['name']), cstr('[ReturnName="%sResult"]' % op['name'])))
            for p in op['params']:
                t = p['type']
                tt = types.get(t)
                if t == 'string':
                    w('    inv.RegisterParamInfo(%s, %s, %s, "", "", 4);' % (I, cstr(op['name']), cstr(p['name'])))
                elif t in ('Boolean', 'TXSDecimal'):
                    if p['nil']:
                        w('    inv.RegisterParamInfo(%s, %s, %s, "", "", 4);' % (I, cstr(op['name']), cstr(p['name'])))
                elif tt and tt['kind'] == 'enum':
                    w('    inv.RegisterParamInfo(%s, %s, %s, "", "[Namespace=\\"" + Ns(%s) + "\\"]", 0);' % (I, cstr(op['name']), cstr(p['name']), cstr(tt['ns'])))
                elif tt and is_stream(tt):
                    w(stream_param_info(I, op, p))
                elif tt:
                    tail = '"\\"]"'
                    if tt['kind'] == 'array':
                        tail = '"\\", ArrayItemName=\\"%s\\"]"' % item_xml(mod, tt)
                    w('    inv.RegisterParamInfo(%s, %s, %s, "", "[Namespace=\\"" + Ns(%s) + %s, 4);' % (
                        I, cstr(op['name']), cstr(p['name']), cstr(tt['ns']), tail))
            w('    inv.RegisterParamInfo(%s, %s, %s, "", result_option, 4);' % (I, cstr(op['name']), cstr(op['name'] + 'Result')))
        w('}\n')
    # Type registration in seven consecutive routines.
    regs = []
    for _, kind, name in order:
        t = types[name]
        if kind == 'class':
            ext = t['xml'] if t['xml'] != name else ''
            regs.append(['    rem.RegisterXSClass(kT_%s, Ns(%s), %s, %s, false, ::soap::ocDefault);' % (name, cstr(t['ns']), cstr(name), cstr(ext))])
            for m in t['members']:
                if m['item']:
                    regs[-1].append('    rem.RegisterExternalPropName(kT_%s, %s, %s);' % (name, cstr(m['name']), cstr('[ArrayItemName="%s"]' % m['item'])))
        elif kind == 'element':
            el = t['element']
            ext = t['xml'] if el != t['xml'] else ''
            regs.append(['    rem.RegisterXSClass(kT_%s, Ns(%s), %s, %s, false, ::soap::ocDefault);' % (el, cstr(t['ns']), cstr(el), cstr(ext))])
        else:
            ext = t['xml'] if t['xml'] != name else ''
            regs.append(['    rem.RegisterXSInfo(kT_%s, Ns(%s), %s, %s);' % (name, cstr(t['ns']), cstr(name), cstr(ext))])
    parts = 7
    per = (len(regs) + parts - 1) // parts
    for i in range(parts):
        w('void RegisterContractTypes%d() {\n    auto& rem = ::soap::RemTypeRegistry();' % (i + 1))
        for r in regs[i * per:(i + 1) * per]:
            out.extend(r)
        w('}\n')
    w('}  // namespace\n')
    for _, kind, name in order:
        if kind == 'class':
            el = types[name]['element']
            for n in (name, el):
                w('const ::soap::TypeInfo& %s::Type() const { return kT_%s; }' % (n, n))
                w('const ::soap::TypeInfo& %s::StaticType() { return kT_%s; }' % (n, n))
    w('')
    if iface:
        w('const ::soap::InterfaceInfo& %sInterface() { return kI_%s; }\n' % (iface['name'], iface['name']))
    w('const ::soap::TypeInfo* FindType(const char* name) {')
    w('    static const ::soap::TypeInfo* const all[] = {')
    for _, kind, name in order:
        n = types[name]['element'] if kind == 'element' else name
        w('        &kT_%s,' % n)
    w('    };\n    for (const ::soap::TypeInfo* t : all)\n        if (std::strcmp(t->name, name) == 0) return t;\n    return nullptr;\n}\n')
    w('void Register() {\n    if (g_init_counter-- != 0) return;  // the body runs once per load')
    if iface:
        w('    RegisterPortType();')
    for i in range(parts):
        w('    RegisterContractTypes%d();' % (i + 1))
    w('}\n')
    w('void Finalize() { ++g_init_counter; }\n')
    w('}  // namespace %s' % cx)


# ------------------------------------------------------------------ further module figures
# Byte streams, shaped classes and enumerations, whole-module counts and registration-order rules
# that the later service modules need. Kept apart from check() so the cargo rules stay as they are.

def is_stream(t):
    """A byte-stream type of the message-stream namespace (an upload body), not a serialized array."""
    return t['kind'] == 'array' and t['ns'] == '@message'


def ns_helper(mod):
    uses_message = any(t['ns'] == '@message' for t in mod['types'].values())
    if not uses_message:
        return 'std::string Ns(const char* path) { return ::soap::DataContractNamespace(path); }\n'
    return ('std::string Ns(const char* path) {\n'
            '    if (std::strcmp(path, "@message") == 0) return ::soap::Namespaces().message;\n'
            '    return ::soap::DataContractNamespace(path);\n}\n')


def stream_param_info(iface_ref, op, p):
    return ('    inv.RegisterParamInfo(%s, %s, %s, "", "[Namespace=\\"" + ::soap::Namespaces().message + "\\"]", 0);'
            % (iface_ref, cstr(op['name']), cstr(p['name'])))


def param_info_count(mod):
    n = 0
    for op in mod['ops']:
        for p in op['params']:
            tt = mod['types'].get(p['type'])
            if p['type'] == 'string' or tt or (p['type'] in ('Boolean', 'TXSDecimal') and p['nil']):
                n += 1
    return n


def source_module(mod_path, name):
    here = os.path.dirname(os.path.abspath(mod_path))
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    for cand in (os.path.join(root, 'cargo', name + '.contract'),
                 os.path.join(root, 'services', name, name + '.contract'),
                 os.path.join(here, name + '.contract')):
        if os.path.exists(cand):
            return parse(cand)
    return None


def type_key(mod, t):
    """What a member type means on the wire: scalars by name, module types by kind, namespace, XML name."""
    tt = mod['types'].get(t)
    return (tt['kind'], tt['ns'], tt['xml']) if tt else ('scalar', t)


def check_shapes(mod, path):
    """A class or enumeration with shape=MODULE must match the same-named type of that module."""
    sources = {}
    shaped = {'classes': 0, 'enums': 0}
    for t in mod['types'].values():
        src_name = t.get('shape')
        if not src_name:
            continue
        shaped['classes' if t['kind'] == 'class' else 'enums'] += 1
        if src_name not in sources:
            sources[src_name] = source_module(path, src_name)
        src = sources[src_name]
        if src is None:
            continue  # the source module is not in this tree yet; the figures still hold
        s = src['types'].get(t['name'])
        if not s or s['kind'] != t['kind']:
            raise Fail('%s: %s has no %s %s to take its shape from' % (t['where'], src_name, t['kind'], t['name']))
        if (s['xml'], s['ns']) != (t['xml'], t['ns']) and t['kind'] == 'enum':
            raise Fail('%s: enumeration %s differs in namespace or XML name from %s' % (t['where'], t['name'], src_name))
        if t['kind'] == 'enum':
            if s['values'] != t['values']:
                raise Fail('%s: enumeration %s differs in its values from %s' % (t['where'], t['name'], src_name))
            continue
        if (s['xml'], s['element']) != (t['xml'], t['element']):
            raise Fail('%s: class %s differs in XML name or element class from %s' % (t['where'], t['name'], src_name))
        mine = [(m['name'], m['flags'], type_key(mod, m['type'])) for m in t['members']]
        theirs = [(m['name'], m['flags'], type_key(src, m['type'])) for m in s['members']]
        if mine != theirs:
            diff = next(i for i, (a, b) in enumerate(zip(mine + [None] * len(theirs), theirs + [None] * len(mine))) if a != b)
            raise Fail('%s: class %s differs from %s at member %d: %s against %s' % (
                t['where'], t['name'], src_name, diff + 1, (mine + [None])[min(diff, len(mine))], (theirs + [None])[min(diff, len(theirs))]))
    return shaped


def check_order_rules(mod):
    """Every enumeration and array is registered before the first class with a member of its type."""
    order = sorted(mod['order'])
    place = {(k, n): s for s, k, n in order}
    for s, kind, name in order:
        if kind != 'class':
            continue
        for m in mod['types'][name]['members']:
            tt = mod['types'].get(m['type'])
            if tt and tt['kind'] in ('enum', 'array') and place[(tt['kind'], tt['name'])] > s:
                raise Fail('%s: %s is registered after %s, which uses it' % (m['where'], tt['name'], name))


def sequence_names(mod):
    out = []
    for _, kind, name in sorted(mod['order']):
        t = mod['types'][name]
        out.append(('element' if kind == 'element' else kind, t['element'] if kind == 'element' else name))
    return out


def match_sequence(seq, pattern):
    """pattern: names, or @enum*N for N enumerations in a row."""
    i = 0
    for tok in pattern:
        if tok.startswith('@enum*'):
            for _ in range(int(tok[6:])):
                if i >= len(seq) or seq[i][0] != 'enum':
                    return False
                i += 1
        else:
            if i >= len(seq) or seq[i][1] != tok:
                return False
            i += 1
    return True


def check_module_figures(mod, path):
    shaped = check_shapes(mod, path)
    check_order_rules(mod)
    classes = [t for t in mod['types'].values() if t['kind'] == 'class']
    members = [m for c in classes for m in c['members']]
    items = sum(1 for m in members if m['item'])
    pinfos = param_info_count(mod)
    port = (3 + len(mod['ops']) + pinfos + len(mod['ops'])) if mod['interface'] else 0
    figures = {
        'registrations-all': port + len(mod['order']) + items,
        'param-infos': pinfos + len(mod['ops']), 'param-infos-params': pinfos, 'param-infos-results': len(mod['ops']),
        'members': len(members), 'members-nil': sum(1 for m in members if 'nil' in m['flags']),
        'owning-classes': sum(1 for c in classes if any(is_owned(mod, m) for m in c['members'])),
        'shaped': shaped['classes'], 'shaped-enums': shaped['enums'],
    }
    seq = sequence_names(mod)
    for where, bare, kv in mod['expect']:
        if not bare or bare[0] != 'module':
            continue
        for k, v in kv.items():
            if k == 'elements-later':
                got = sorted(c['element'] for c in classes
                             if c['element_seq'] != c['seq'] + 1)
                if got != sorted(v.split(',')):
                    raise Fail('%s: element classes registered later are %s, expected %s' % (where, ','.join(got), v))
            elif k == 'starts':
                if not match_sequence(seq, v.split(',')):
                    raise Fail('%s: the registration sequence does not begin with %s' % (where, v))
            elif k == 'ends':
                pat = v.split(',')
                if not match_sequence(seq[len(seq) - len(pat):], pat):
                    raise Fail('%s: the registration sequence does not end with %s' % (where, v))
            elif k == 'destructor':
                # CLASS:ARRAYS+OBJECTS, the release steps of a class's own destructor
                cname, counts = v.split(':')
                c = mod['types'][cname]
                arr = sum(1 for m in c['members'] if member_kind(mod, m) == 'Array' and is_owned(mod, m))
                obj = sum(1 for m in c['members'] if member_kind(mod, m) in ('Object', 'DateTime', 'Decimal'))
                if '%d+%d' % (arr, obj) != counts:
                    raise Fail('%s: %s releases %d arrays then %d objects, expected %s' % (where, cname, arr, obj, counts))
            elif figures.get(k, 0) != int(v):
                raise Fail('%s: module %s is %s, expected %s' % (where, k, figures.get(k, 0), v))


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: gen_contract.py DATA OUTDIR BASENAME')
    data, outdir, base = sys.argv[1:]
    try:
        mod = parse(data)
        mod['base'] = base
        check(mod)
        check_module_figures(mod, data)
    except Fail as e:
        sys.exit('contract check failed: %s' % e)
    os.makedirs(outdir, exist_ok=True)
    files = {}
    out = []
    emit_header(mod, out)
    files[base + '_types.h'] = out
    classes = [n for _, k, n in sorted(mod['order']) if k == 'class']
    chunks = 4
    per = (len(classes) + chunks - 1) // chunks
    for i in range(chunks):
        out = []
        emit_classes(mod, classes[i * per:(i + 1) * per], out)
        files['%s_classes%d.cpp' % (base, i + 1)] = out
    out = []
    mod['files'] = files
    emit_meta(mod, out)
    files[base + '_register.cpp'] = out
    for name, lines in files.items():
        text = '\n'.join(lines) + '\n'
        path = os.path.join(outdir, name)
        old = open(path, encoding='utf-8').read() if os.path.exists(path) else None
        if old != text:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)


if __name__ == '__main__':
    main()
