#!/usr/bin/env python3
"""Generates the C++ classes, descriptors and registration routine of one contract module from its
data file, after checking the data against the figures the file's `expect` lines give. Any
mismatch stops the build with a message naming the figure.

Statements beyond those the cargo data file describes:
  uses MODULE PATH                  the data file of a module this one carries types from
  class/enum ... shape=MODULE:TYPE  carried: members (values) taken from that type, member types
                                    re-bound to this module's same-named types and checked
  expect shape-of CLASS=MODULE:TYPE a listed class has that type's members on the wire
  expect sequence starts=/ends=/later=   fixed stretches of the registration sequence
  array ... ns=@message             a raw byte stream (a parameter type, never nil)"""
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
# A counted reference to an XML document (the schema part of a data-set result): released with the
# object members, never freed as an object.
DOCUMENT = 'IXMLDocument'
OBJECT_KINDS = ('Object', 'DateTime', 'Decimal', 'Document')
FLAGS = {'opt': 1, 'unb': 2, 'nil': 4, 'unq': 8, 'attr': 16, 'text': 32, 'any': 64, 'ref': 128, 'qual': 256}
ARRAY_PRIMITIVE_XML = {'string': 'string', 'Variant': 'anyType', 'Integer': 'int', 'Int64': 'long', 'Double': 'double',
                       'Boolean': 'boolean', 'Byte': 'unsignedByte', 'SmallInt': 'short', 'WideString': 'string'}
# The namespace path of raw byte streams (upload bodies); such an array is a parameter type only.
STREAM_NS = '@message'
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
    mod = dict(expect=[], ops=[], types={}, order=[], interface=None, interfaces=[], uses={}, path=path,
               parts=7, order_rules=False, array_rules=True)
    cur = None
    with open(path, encoding='utf-8') as f:
        for lineno, raw in enumerate(f, 1):
            # A comment starts at a '#' that opens a word; one inside a word (an action's "#") is text.
            line = re.split(r'(?:^|(?<=\s))#', raw, maxsplit=1)[0].rstrip() if not raw.lstrip().startswith('values') else raw.rstrip()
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
                mod['parts'] = int(kv.get('parts', 7))
                mod['order_rules'] = kv.get('order-rules') == 'yes'
                mod['array_rules'] = kv.get('array-rules', 'yes') == 'yes'
            elif kw == 'uses':
                mod['uses'][bare[0]] = os.path.join(os.path.dirname(path), bare[1])
            elif kw == 'expect':
                mod['expect'].append((where, bare, kv))
            elif kw == 'interface':
                iface = dict(name=bare[0], ops=[], where=where, **kv)
                iface.setdefault('ns', '@service')
                iface.setdefault('style', 'document')
                iface.setdefault('envelope', 'RetornoOf')
                iface.setdefault('result-ns', 'VOZ.WebService')
                iface.setdefault('result-name', '%operationName%Result')
                iface.setdefault('param-ns', 'Dominio.ObjetosDeValor.WebService.Carga')
                iface.setdefault('methods', 'yes')
                iface.setdefault('method-flags', '5')
                iface.setdefault('result-param', 'yes')
                mod['interfaces'].append(iface)
                if mod['interface'] is None:
                    mod['interface'] = iface
            elif kw == 'op':
                if not mod['interfaces']:
                    raise Fail('%s: operation before any interface' % where)
                cur = dict(name=bare[0], result=kv.get('result'), params=[], where=where,
                           result_name=kv.get('result-name'), iface=mod['interfaces'][-1]['name'])
                mod['interfaces'][-1]['ops'].append(cur)
                mod['ops'].append(cur)
            elif kw == 'param':
                cur['params'].append(dict(name=bare[0], type=bare[1], nil='nil' in bare[2:],
                                          noflags='noflags' in bare[2:], noreg='noreg' in bare[2:],
                                          reg='reg' in bare[2:], flags=kv.get('flags'),
                                          ns=kv.get('ns'), items=kv.get('items'), secret='secret' in bare[2:],
                                          direction='InOut' if 'var' in bare[2:] else 'Out' if 'out' in bare[2:] else 'In'))
                if 'var' in bare[2:] and 'out' in bare[2:]:
                    raise Fail('%s: parameter %s is both var and out' % (where, bare[0]))
            elif kw in ('class', 'enum', 'array', 'text'):
                seq, name = int(bare[0]), bare[1]
                if name in mod['types']:
                    raise Fail('%s: type %s declared twice' % (where, name))
                t = dict(kind=kw, seq=seq, name=name, ns=kv.get('ns'), xml=kv.get('xml'), group=kv.get('group'),
                         where=where, twin=kv.get('twin'))
                t['shape'] = kv.get('shape') if kw in ('class', 'enum') else None
                if kw == 'class':
                    t.update(members=[], element=None, element_seq=None)
                    if 'element' in kv:
                        es, en = kv['element'].split(':')
                        t.update(element=en, element_seq=int(es))
                    t['ext_element'] = kv.get('element-xml')
                elif kw == 'array':
                    t['of'] = kv['of']
                elif kw == 'enum':
                    t['values'] = []
                if not t['shape']:
                    if t['ns'] is None:
                        raise Fail('%s: %s %s names no namespace' % (where, kw, name))
                    if t['xml'] is None:
                        t['xml'] = name
                mod['types'][name] = t
                mod['order'].append((seq, kw, name))
                if kw == 'class' and t['element']:
                    mod['order'].append((t['element_seq'], 'element', name))
                cur = t
            elif kw == 'member':
                if cur is None or cur.get('kind') != 'class':
                    raise Fail('%s: member outside a class' % where)
                if cur['shape']:
                    raise Fail('%s: class %s is carried in the shape of %s and lists no members' % (where, cur['name'], cur['shape']))
                flags = [a for a in bare[2:] if a in FLAGS]
                item = kv.get('item')
                cur['members'].append(dict(name=bare[0], type=bare[1], flags=flags, item=None if item == '-' else item,
                                           noitem=item == '-',
                                           secret='secret' in bare[2:], where=where))
            elif kw == 'values':
                if cur is None or cur.get('kind') != 'enum':
                    raise Fail('%s: values outside an enumeration' % where)
                if cur['shape']:
                    raise Fail('%s: enumeration %s is carried as %s and lists no values' % (where, cur['name'], cur['shape']))
                cur['values'] = line.split()[1:]
            else:
                raise Fail('%s: unknown statement %s' % (where, kw))
    return mod


_loaded = {}


def load_source(mod, module_name):
    path = mod['uses'].get(module_name)
    if not path:
        raise Fail('shape of %s: module %s not named in a uses line' % (mod['name'], module_name))
    path = os.path.normpath(path)
    if not os.path.exists(path):
        raise Fail('shape of %s: the data file of %s is not at %s' % (mod['name'], module_name, path))
    if path not in _loaded:
        src = parse(path)
        expand_shapes(src)
        _loaded[path] = src
    return _loaded[path]


def expand_shapes(mod):
    """A class carried in the shape of another takes its members, flags, item names, XML type and
    namespace, with member types re-bound to this module's same-named types; each re-bound type
    must have the source's (namespace, XML name). A carried enumeration takes the source's values.
    A namespace or XML name written on the carried line must be the source's."""
    for t in list(mod['types'].values()):
        if not t['shape']:
            continue
        src_mod_name, src_name = t['shape'].split(':')
        src = mod if src_mod_name == mod['name'] else load_source(mod, src_mod_name)
        s = src['types'].get(src_name)
        if not s or s['kind'] != t['kind']:
            raise Fail('%s: %s has no %s %s to carry the shape of' % (t['where'], src_mod_name, t['kind'], src_name))
        if s['shape'] and src is mod:
            raise Fail('%s: %s is carried in the shape of a carried type' % (t['where'], t['name']))
        for key in ('ns', 'xml'):
            if t[key] is None:
                t[key] = s[key]
            elif t[key] != s[key]:
                raise Fail('%s: %s is %s=%s here but %s=%s in %s' % (t['where'], t['name'], key, t[key], key, s[key], src_mod_name))
        if t['kind'] == 'enum':
            t['values'] = list(s['values'])
            continue
        t['members'] = [dict(m, where=t['where']) for m in s['members']]
        if (t['element'] is None) != (s['element'] is None):
            raise Fail('%s: %s and its source %s differ in having an element class' % (t['where'], t['name'], src_name))
        t['shape_source'] = (src, s)


def check_shapes(mod):
    for t in mod['types'].values():
        if t['kind'] != 'class' or 'shape_source' not in t:
            continue
        src, s = t['shape_source']
        for m in t['members']:
            ty = m['type']
            if ty in SCALARS or ty in OWNED_SCALARS or ty == DOCUMENT:
                continue
            mine, theirs = mod['types'].get(ty), src['types'].get(ty)
            if not mine:
                raise Fail('%s: %s.%s needs the type %s in %s' % (t['where'], t['name'], m['name'], ty, mod['name']))
            if mine['kind'] != theirs['kind'] or (mine['ns'], mine['xml']) != (theirs['ns'], theirs['xml']):
                raise Fail('%s: %s.%s: type %s is (%s, %s) here but (%s, %s) in %s' % (
                    t['where'], t['name'], m['name'], ty, mine['ns'], mine['xml'], theirs['ns'], theirs['xml'], src['name']))


def member_kind(mod, m):
    t = m['type']
    if t in SCALARS:
        return SCALARS[t][0]
    if t in OWNED_SCALARS:
        return OWNED_SCALARS[t]
    if t == DOCUMENT:
        return 'Document'
    tt = mod['types'].get(t)
    if not tt:
        raise Fail('%s: member %s has unknown type %s' % (m['where'], m['name'], t))
    return {'class': 'Object', 'enum': 'Enum', 'array': 'Array', 'text': 'String'}[tt['kind']]


def element_kind(mod, a):
    t = a['of']
    if t in SCALARS:
        return SCALARS[t][0]
    tt = mod['types'].get(t)
    if not tt:
        raise Fail('%s: array %s of unknown type %s' % (a['where'], a['name'], t))
    if tt['kind'] not in ('class', 'enum', 'text'):
        raise Fail('%s: array %s of an array' % (a['where'], a['name']))
    return {'class': 'Object', 'enum': 'Enum', 'text': 'String'}[tt['kind']]


def is_owned(mod, m):
    k = member_kind(mod, m)
    if k in OBJECT_KINDS:
        return True
    return k == 'Array' and element_kind(mod, mod['types'][m['type']]) == 'Object'


def is_stream(t):
    return t is not None and t['kind'] == 'array' and t['ns'] == STREAM_NS


def item_xml(mod, arr):
    if arr['of'] in ARRAY_PRIMITIVE_XML:
        return ARRAY_PRIMITIVE_XML[arr['of']]
    return mod['types'][arr['of']]['xml']


def param_registration(mod, iface, p):
    """(namespace path or None, array item name or None, flags) of a parameter's registration, or
    None when nothing is registered for it. Under the explicit rules a parameter registers exactly
    what its row states; otherwise the cargo rules apply."""
    t = p['type']
    tt = mod['types'].get(t)
    if p['noreg']:
        return None
    explicit_flags = int(p['flags']) if p['flags'] is not None else None
    if iface['param-ns'] == '-':
        if not (p['nil'] or p['ns'] or p['items'] or p['reg'] or explicit_flags is not None):
            return None
        flags = explicit_flags if explicit_flags is not None else (4 if p['nil'] else 0)
        return (p['ns'], p['items'], flags)
    if t == 'string':
        return (None, None, 4)
    if t in ('Boolean', 'TXSDecimal', 'TXSDateTime'):
        return (None, None, 4) if p['nil'] else None
    if is_stream(tt):
        return (tt['ns'], None, 0)  # a raw byte stream: never nil, no item name
    if tt and tt['kind'] == 'enum':
        return (tt['ns'], None, 0)
    if tt:
        return (tt['ns'], item_xml(mod, tt) if tt['kind'] == 'array' else None, 4)
    return None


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
            if k == 'Array' and m['noitem']:
                pass
            elif k == 'Array':
                items += 1
                want = item_xml(mod, types[m['type']])
                if m['item'] is None:
                    raise Fail('%s: array member %s.%s names no item name (item=- registers none)' % (m['where'], c['name'], m['name']))
                if mod['array_rules'] and m['item'] != want:
                    raise Fail('%s: item name of %s.%s is %s, its element is %s' % (m['where'], c['name'], m['name'], m['item'], want))
            elif m['item'] or m['noitem']:
                raise Fail('%s: item name on a non-array member %s.%s' % (m['where'], c['name'], m['name']))
        # Accessor names must not collide (M, SetM, M_Specified).
        names = set()
        for m in c['members']:
            for n in (ident(m['name']), 'Set' + ident(m['name']), ident(m['name']) + '_Specified'):
                if n in names:
                    raise Fail('%s: accessor %s of %s collides' % (m['where'], n, c['name']))
                names.add(n)
    for c in classes:
        if c['element'] and c['element_seq'] < c['seq']:
            raise Fail('%s: element class %s registered before its members class' % (c['where'], c['element']))
    # An element class follows its members class directly when nothing but item names come between.
    pos = {(k, n): s for s, k, n in order}
    following = sum(1 for c in classes if c['element'] and c['element_seq'] == c['seq'] + 1)
    with_element = [c for c in classes if c['element']]
    # Array element types and namespaces.
    for a in arrays:
        ek = element_kind(mod, a)
        if not mod['array_rules'] or is_stream(a):
            continue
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
            if n is None:
                continue
            if n in allnames:
                raise Fail('class name %s used twice' % n)
            allnames[n] = c
    texts = [t for t in types.values() if t['kind'] == 'text']
    for t in arrays + enums + texts:
        if t['name'] in allnames:
            raise Fail('type name %s used twice' % t['name'])
        allnames[t['name']] = t
    xmlkeys = {}
    for t in classes + arrays + enums + texts:
        if t['twin']:
            tw = types.get(t['twin'])
            if not tw or tw['kind'] != t['kind'] or (tw['ns'], tw['xml']) != (t['ns'], t['xml']):
                raise Fail('%s: %s is no twin of %s (kind, namespace and XML name differ)' % (t['where'], t['name'], t['twin']))
            if tw['seq'] > t['seq']:
                raise Fail('%s: %s registered before its twin %s' % (t['where'], t['name'], t['twin']))
    for t in classes + arrays + enums + texts:
        key = (t['ns'], t['xml'])
        if key in xmlkeys and (t['twin'] == xmlkeys[key] or types[xmlkeys[key]]['twin'] == t['name']):
            continue  # twins share the key; the one registered first wins the look-up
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
    param_regs = result_regs = method_regs = 0
    for iface in mod['interfaces']:
        if iface['style'] not in ('document', 'rpc', 'http', 'default'):
            raise Fail('%s: style %s of %s' % (iface['where'], iface['style'], iface['name']))
    for op in mod['ops']:
        iface = next(i for i in mod['interfaces'] if i['name'] == op['iface'])
        if iface['methods'] == 'no':
            continue
        method_regs += 1
        rt = types.get(op['result'])
        env = iface['envelope']
        if op['result'] is None or (op['result'] not in SCALARS and op['result'] not in OWNED_SCALARS and not rt):
            raise Fail('%s: result %s of %s is not a known type' % (op['where'], op['result'], op['name']))
        if env != '-' and (not rt or rt['kind'] != 'class' or not op['result'].startswith(env)):
            raise Fail('%s: result %s of %s is not an envelope class' % (op['where'], op['result'], op['name']))
        results[op['result']] = results.get(op['result'], 0) + 1
        if iface['result-param'] == 'yes':
            result_regs += 1
        for p in op['params']:
            t = p['type']
            tt = types.get(t)
            key = t if t in SCALARS or t in OWNED_SCALARS else ('enum' if tt and tt['kind'] == 'enum' else 'class-or-array')
            if key == 'class-or-array' and not tt:
                raise Fail('%s: parameter %s has unknown type %s' % (op['where'], p['name'], t))
            ptypes[key] = ptypes.get(key, 0) + 1
            if param_registration(mod, iface, p) is not None:
                param_regs += 1
            if iface['param-ns'] == '-':
                if p['ns'] is not None and tt and tt['kind'] in ('class', 'array', 'enum') and p['ns'] != tt['ns']:
                    raise Fail('%s: parameter %s names %s, its type lies in %s' % (op['where'], p['name'], p['ns'], tt['ns']))
                if tt and tt['kind'] == 'array' and p['items'] is not None and p['items'] != item_xml(mod, tt):
                    raise Fail('%s: parameter %s has items %s, expected %s' % (op['where'], p['name'], p['items'], item_xml(mod, tt)))
                if tt and tt['kind'] == 'enum' and (p['nil'] or p['flags'] not in (None, '0')):
                    raise Fail('%s: enumeration parameter %s must be registered without flags' % (op['where'], p['name']))
                continue
            if tt:
                if p['ns'] is None and tt['ns'] != iface['param-ns'] and tt['kind'] != 'enum':
                    raise Fail('%s: parameter %s of %s lies in %s but its row names no namespace' % (op['where'], p['name'], op['name'], tt['ns']))
                if p['ns'] is not None and p['ns'] != tt['ns']:
                    raise Fail('%s: parameter %s names %s, its type lies in %s' % (op['where'], p['name'], p['ns'], tt['ns']))
                if tt['kind'] == 'array' and not is_stream(tt) and p['items'] != item_xml(mod, tt):
                    raise Fail('%s: parameter %s has items %s, expected %s' % (op['where'], p['name'], p['items'], item_xml(mod, tt)))
                if tt['kind'] == 'enum' and not p['noflags']:
                    raise Fail('%s: enumeration parameter %s must be registered without flags' % (op['where'], p['name']))
            elif p['nil'] and t not in ('string', 'Boolean', 'TXSDecimal', 'TXSDateTime'):
                raise Fail('%s: (nil) on parameter %s of type %s' % (op['where'], p['name'], t))
    # Registration order: an element class after its members class; with the module's order rules,
    # every enumeration, array and named text before its first use.
    if mod['order_rules']:
        for c in classes:
            for m in c['members']:
                u = types.get(m['type'])
                if u and u['kind'] in ('enum', 'array', 'text') and u['seq'] > c['seq']:
                    raise Fail('%s: %s %s registered after its first use in %s' % (u['where'], u['kind'], u['name'], c['name']))
        for a in arrays:
            u = types.get(a['of'])
            if u and u['kind'] in ('enum', 'text') and u['seq'] > a['seq']:
                raise Fail('%s: %s registered after its first use in %s' % (u['where'], u['name'], a['name']))
    check_shapes(mod)
    namespaces = set(t['ns'] for t in classes + arrays + enums + texts)
    ext_props = items + sum(1 for c in classes for m in c['members'] if m.get('ext'))
    iface_calls = 0
    for iface in mod['interfaces']:
        iface_calls += 1 + (1 if 'action' in iface or 'action-abs' in iface else 0) + (1 if iface['style'] == 'document' else 0)
    all_members = [m for c in classes for m in c['members']]
    figures = {
        'operations': len(mod['ops']), 'results': len(results), 'registrations': len(order),
        'namespaces': len(namespaces), 'classes': len(classes), 'elements': len(with_element),
        'arrays': len(arrays), 'enums': len(enums), 'texts': len(texts), 'items': items,
        'interfaces': len(mod['interfaces']),
        'param-infos': param_regs + result_regs, 'params': param_regs, 'result-parts': result_regs,
        'method-infos': method_regs,
        'calls': iface_calls + method_regs + param_regs + result_regs + len(order) + ext_props,
        'members': len(all_members), 'nil-members': sum(1 for m in all_members if 'nil' in m['flags']),
        'opt-members': sum(1 for m in all_members if 'opt' in m['flags']),
        'carried': sum(1 for c in classes if c['shape']),
        'carried-enums': sum(1 for e in enums if e['shape']),
        'destructors': sum(1 for c in classes if any(is_owned(mod, m) for m in c['members'])),
        'elements-following': following, 'elements-later': len(with_element) - following,
        'suffix2': sum(1 for c in classes if c['name'] == c['xml'] + '2'),
        'suffix-other': sum(1 for c in classes if c['name'] != c['xml'] + '2'),
        'elements-plain': sum(1 for c in with_element if c['element'] == c['xml']),
        'elements-numbered': sum(1 for c in with_element if c['element'] != c['xml']),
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
        elif bare[0] == 'op':
            op = next((o for o in mod['ops'] if o['name'] == bare[1]), None)
            if not op:
                raise Fail('%s: no operation %s' % (where, bare[1]))
            got = {'slot': mod['ops'].index(op) + 1 - sum(1 for o in mod['ops'][:mod['ops'].index(op)] if o['iface'] != op['iface']),
                   'params': len(op['params'])}
            label = 'operation %s ' % bare[1]
        elif bare[0] == 'members-order':
            want = kv.pop('names').split(',') if 'names' in kv else []
            for c in (classes if bare[1] == '*' else [types.get(bare[1])]):
                if not c or c['kind'] != 'class':
                    raise Fail('%s: no class %s' % (where, bare[1]))
                names = [m['name'] for m in c['members']]
                if bare[2:3] == ['ordinal'] and names != sorted(names):
                    raise Fail('%s: members of %s are not in ordinal order' % (where, c['name']))
            if want and names != want:
                raise Fail('%s: members of %s are %s, expected %s' % (where, bare[1], ','.join(names), ','.join(want)))
            got, label = {}, ''
        elif bare[0] == 'enum-size':
            got, label = {e['name']: len(e['values']) for e in enums}, 'values of '
        elif bare[0] == 'class':
            c = types.get(bare[1])
            if not c:
                raise Fail('%s: no class %s' % (where, bare[1]))
            got = {'members': len(c['members']), 'owned': sum(1 for m in c['members'] if is_owned(mod, m)),
                   'nil': sum(1 for m in c['members'] if 'nil' in m['flags']),
                   'opt': sum(1 for m in c['members'] if 'opt' in m['flags']),
                   'released-arrays': sum(1 for m in c['members'] if member_kind(mod, m) == 'Array' and is_owned(mod, m)),
                   'released-objects': sum(1 for m in c['members'] if member_kind(mod, m) in OBJECT_KINDS)}
            label = bare[1] + ' '
        elif bare[0] == 'shape-of':
            check_same_shape(mod, where, kv)
            got, label, kv = {}, '', {}
        elif bare[0] == 'sequence':
            check_sequence(mod, where, kv)
            got, label, kv = {}, '', {}
        elif bare[0] == 'group':
            g = bare[1]
            gc = [c for c in classes if c['group'] == g]
            got = {'classes': len(gc), 'members': sum(len(c['members']) for c in gc),
                   'nil': sum(1 for c in gc for m in c['members'] if 'nil' in m['flags']),
                   'destructors': sum(1 for c in gc if any(is_owned(mod, m) for m in c['members'])),
                   'enums': sum(1 for e in enums if e['group'] == g), 'arrays': sum(1 for a in arrays if a['group'] == g)}
            label = 'group %s ' % g
        else:
            raise Fail('%s: unknown figure %s' % (where, bare[0]))
        for k, v in kv.items():
            if got.get(k, 0) != int(v):
                raise Fail('%s: %s%s is %s, expected %s' % (where, label, k, got.get(k, 0), v))


def check_same_shape(mod, where, kv):
    """CLASS=MODULE:SOURCE: a class listed with its own members has, member for member, the names,
    flags, item names and member types (by kind, namespace and XML name) of another module's class."""
    def wire(m, t):
        tt = m['types'].get(t)
        return (tt['kind'], tt['ns'], tt['xml']) if tt else t
    for name, ref in kv.items():
        src_mod_name, src_name = ref.split(':')
        src = mod if src_mod_name == mod['name'] else load_source(mod, src_mod_name)
        c, s = mod['types'].get(name), src['types'].get(src_name)
        if not c or c['kind'] != 'class' or not s or s['kind'] != 'class':
            raise Fail('%s: no class %s here or %s in %s' % (where, name, src_name, src_mod_name))
        mine = [(m['name'], m['flags'], m['item'], wire(mod, m['type'])) for m in c['members']]
        theirs = [(m['name'], m['flags'], m['item'], wire(src, m['type'])) for m in s['members']]
        if mine != theirs:
            i = next((i for i, (a, b) in enumerate(zip(mine, theirs)) if a != b), min(len(mine), len(theirs)))
            raise Fail('%s: %s differs from %s:%s at member %d (%s against %s)' % (
                where, name, src_mod_name, src_name, i + 1, mine[i] if i < len(mine) else '-', theirs[i] if i < len(theirs) else '-'))


def check_sequence(mod, where, kv):
    """Fixed stretches of the registration sequence: `starts=` and `ends=` list its first and last
    registrations (a type's name, or @enum*N for N enumerations in a row; an element class by its
    own name), `later=` the element classes that do not follow their members class directly."""
    types = mod['types']
    seq = []
    for _, kind, name in sorted(mod['order']):
        t = types[name]
        seq.append(('element', t['element']) if kind == 'element' else (kind, name))

    def matches(part, pattern):
        i = 0
        for tok in pattern:
            n = int(tok[6:]) if tok.startswith('@enum*') else 1
            for _ in range(n):
                if i >= len(part) or (part[i][0] != 'enum' if tok.startswith('@enum*') else part[i][1] != tok):
                    return False
                i += 1
        return i == len(part)

    for k, v in kv.items():
        pattern = v.split(',')
        width = sum(int(x[6:]) if x.startswith('@enum*') else 1 for x in pattern)
        if k == 'starts' and not matches(seq[:width], pattern):
            raise Fail('%s: the registration sequence begins %s, expected %s' % (where, [n for _, n in seq[:width]], v))
        elif k == 'ends' and not matches(seq[len(seq) - width:], pattern):
            raise Fail('%s: the registration sequence ends %s, expected %s' % (where, [n for _, n in seq[-width:]], v))
        elif k == 'later':
            got = sorted(c['element'] for c in types.values()
                         if c['kind'] == 'class' and c['element'] and c['element_seq'] != c['seq'] + 1)
            if got != sorted(pattern):
                raise Fail('%s: element classes registered later are %s, expected %s' % (where, ','.join(got), v))
        elif k not in ('starts', 'ends', 'later'):
            raise Fail('%s: unknown sequence figure %s' % (where, k))


# ------------------------------------------------------------------ emit

def cxx_field_type(mod, m):
    ns = '::' + mod['cxx'] + '::'
    t = m['type']
    if t in SCALARS:
        return SCALARS[t][1]
    if t in OWNED_SCALARS:
        return 'std::unique_ptr<::soap::%s>' % t
    if t == DOCUMENT:
        return '::soap::IXMLDocument'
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


STORED_KINDS = ('String', 'Object', 'DateTime', 'Decimal', 'Array')
# Plain values held in their member-store slot itself, once set: a record of a few members set out
# of a hundred holds those few, not the hundred.
SLOT_KINDS = ('Boolean', 'Byte', 'SmallInt', 'Integer', 'Int64', 'Double', 'Enum')
ALIGN = {'::rtl::Variant': 0, '::soap::IXMLDocument': 0, 'int64_t': 1, 'double': 1, 'int32_t': 2, 'int16_t': 3}


def layout(mod, c):
    """Where a class keeps its members: `stored` the member numbers held in its member store (texts,
    lists, owned objects), `slots` those of plain values held in a store slot itself, `inline` the
    others in field order (widest first), `bits` each optional member's presence bit."""
    stored, slots, inline, bits = set(), set(), [], {}
    for i, m in enumerate(c['members']):
        k = member_kind(mod, m)
        if k in STORED_KINDS:
            stored.add(i)
        elif k in SLOT_KINDS:
            slots.add(i)
        else:
            inline.append(i)
        if 'opt' in m['flags']:
            bits[i] = len(bits)
    inline.sort(key=lambda i: (ALIGN.get(cxx_field_type(mod, c['members'][i]), 4), i))
    return dict(stored=stored | slots, slots=slots, inline=inline, bits=bits)


def emit_header(mod, out):
    cx = mod['cxx']
    w = out.append
    w('// Generated from %s.contract: the classes, enumerations and registration of the contract module.' % mod['name'])
    w('// Do not edit: change the data file and rebuild.')
    w('#pragma once\n')
    w('#include <cstdint>\n#include <memory>\n#include <string>\n#include <vector>\n')
    w('#include "platform/rtl/variant.h"\n#include "platform/soap/members.h"\n#include "platform/soap/remotable.h"\n#include "platform/soap/typeinfo.h"\n#include "platform/soap/xmldocument.h"\n')
    w('namespace %s {\n' % cx)
    types = mod['types']
    for _, kind, name in sorted(mod['order']):
        t = types[name]
        if kind == 'enum':
            w('enum class %s : uint8_t { %s };' % (name, ', '.join(ident(v) for v in t['values'])))
    w('')
    for _, kind, name in sorted(mod['order']):
        if kind == 'class':
            w('class %s;' % name)
            if types[name]['element']:
                w('class %s;' % types[name]['element'])
    w('')
    for _, kind, name in sorted(mod['order']):
        if kind != 'class':
            continue
        c = types[name]
        lay = layout(mod, c)
        w('class %s : public ::soap::TRemotable {\npublic:' % name)
        if lay['stored'] or any(member_kind(mod, m) in OBJECT_KINDS for m in c['members']):
            w('    %s();\n    ~%s() override;' % (name, name))
        w('    const ::soap::TypeInfo& Type() const override;\n    static const ::soap::TypeInfo& StaticType();\n')
        for i, m in enumerate(c['members']):
            mi = ident(m['name'])
            ft = cxx_field_type(mod, m)
            k = member_kind(mod, m)
            if k in ('Object', 'DateTime', 'Decimal'):
                ot = object_type(mod, m)
                w('    %s* %s() const { return static_cast<%s*>(const_cast<void*>(stored_.Find(%d))); }' % (ot, mi, ot, i))
                w('    [[nodiscard]] std::unique_ptr<%s> Set%s(std::unique_ptr<%s> value);' % (ot, mi, ot))
            elif k == 'Array' and element_kind(mod, types[m['type']]) == 'Object':
                w('    const %s& %s() const { return stored_.Get<%s>(%d); }' % (ft, mi, ft, i))
                w('    [[nodiscard]] %s Set%s(%s value);' % (ft, mi, ft))
            elif i in lay['slots']:
                w('    %s %s() const { return stored_.Scalar<%s>(%d); }' % (ft, mi, ft, i))
                w('    void Set%s(%s value);' % (mi, ft))
            elif i in lay['stored']:
                w('    const %s& %s() const { return stored_.Get<%s>(%d); }' % (ft, mi, ft, i))
                w('    void Set%s(%s value);' % (mi, ft))
            else:
                w('    const %s& %s() const { return F%s; }' % (ft, mi, mi))
                w('    void Set%s(%s value);' % (mi, ft))
            if i in lay['bits']:
                w('    bool %s_Specified() const { return specified_.Test(%d); }' % (mi, lay['bits'][i]))
        if lay['stored']:
            w('    // The heap its stored members take, which a read counts against its budget.')
            w('    size_t HeldBytes() const { return stored_.Bytes(); }')
        if lay['slots']:
            w('    // The slot of a plain member set (none: it reads as its empty value), for the descriptors.')
            w('    const void* StoredScalar(uint16_t member) const { return stored_.SlotOf(member); }')
        w('\nprivate:')
        # Texts, lists and owned objects are held only once set; the fields of plain values follow
        # by alignment, then the presence bits.
        if lay['stored']:
            w('    ::soap::MemberStore stored_;')
        for i in lay['inline']:
            m = c['members'][i]
            w('    %s F%s{};' % (cxx_field_type(mod, m), ident(m['name'])))
        if lay['bits']:
            w('    ::soap::PresenceBits<%d> specified_;' % len(lay['bits']))
        w('};\n')
        if c['element']:
            w('class %s : public %s {\npublic:\n    const ::soap::TypeInfo& Type() const override;\n    static const ::soap::TypeInfo& StaticType();\n};\n' % (c['element'], name))
    w('// Registers the port type and every type of the module, once however often it is called.')
    w('void Register();')
    w('// Steps the module\'s counter back; registrations stay with the library.')
    w('void Finalize();')
    w('// The port type descriptors and array/enumeration descriptors, for look-ups.')
    for i in mod['interfaces']:
        w('const ::soap::InterfaceInfo& %sInterface();' % i['name'])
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
        lay = layout(mod, c)
        owned_arrays = [(i, m) for i, m in enumerate(c['members']) if member_kind(mod, m) == 'Array' and is_owned(mod, m)]
        owned_objects = [(i, m) for i, m in enumerate(c['members']) if member_kind(mod, m) in OBJECT_KINDS]
        if lay['stored']:
            drops = []
            for i, m in enumerate(c['members']):
                k = member_kind(mod, m)
                if i not in lay['stored'] or i in lay['slots']:
                    drops.append('nullptr')
                elif k in ('Object', 'DateTime', 'Decimal'):
                    drops.append('&::soap::DropValue<%s>' % object_type(mod, m))
                else:
                    drops.append('&::soap::DropValue<%s>' % cxx_field_type(mod, m))
            w('// How each stored member is freed, by member number.')
            w('static const ::soap::MemberStore::Drop kDrop_%s[] = {\n    %s};\n' % (name, ',\n    '.join(drops)))
        if lay['stored'] or owned_objects:
            w('%s::%s() = default;\n' % (name, name))
            w('%s::~%s() {' % (name, name))
            if owned_arrays or owned_objects:
                w('    // Arrays of objects first, slot by slot, then the object members, in declaration order.')
            for i, m in owned_arrays:
                ft = cxx_field_type(mod, m)
                w('    if (auto* list = static_cast<%s*>(stored_.Find(%d))) {\n        for (auto& slot : *list) {\n'
                  '            auto taken = std::move(slot);\n            slot = nullptr;\n            taken.reset();\n        }\n'
                  '        list->clear();\n    }' % (ft, i))
            for i, m in owned_objects:
                if i not in lay['stored']:  # a document's counted reference, released in its place
                    mi = ident(m['name'])
                    w('    { auto taken = std::move(F%s); F%s = nullptr; taken.reset(); }' % (mi, mi))
                    continue
                ot = object_type(mod, m)
                w('    { std::unique_ptr<%s> taken(static_cast<%s*>(stored_.Exchange(%d, nullptr))); taken.reset(); }' % (ot, ot, i))
            if lay['stored']:
                w('    stored_.Free(kDrop_%s);' % name)
            w('}\n')
        for i, m in enumerate(c['members']):
            mi = ident(m['name'])
            ft = cxx_field_type(mod, m)
            k = member_kind(mod, m)
            presence = '    specified_.Set(%d);\n' % lay['bits'][i] if i in lay['bits'] else ''
            if k in ('Object', 'DateTime', 'Decimal'):
                ot = object_type(mod, m)
                w('std::unique_ptr<%s> %s::Set%s(std::unique_ptr<%s> value) {' % (ot, name, mi, ot))
                w('    ::soap::TRemotable::Adopted(value.get());\n    std::unique_ptr<%s> old(static_cast<%s*>(stored_.Exchange(%d, value.release())));\n%s    return old;\n}\n' % (ot, ot, i, presence))
            elif k == 'Array' and element_kind(mod, types[m['type']]) == 'Object':
                w('%s %s::Set%s(%s value) {' % (ft, name, mi, ft))
                w('    for (auto& e : value) ::soap::TRemotable::Adopted(e.get());\n    auto old = stored_.Swap(%d, std::move(value));\n%s    return old;\n}\n' % (i, presence))
            elif i in lay['slots']:
                w('void %s::Set%s(%s value) {\n    stored_.PutScalar(%d, value);\n%s}\n' % (name, mi, ft, i, presence))
            elif i in lay['stored']:
                w('void %s::Set%s(%s value) {\n    stored_.Put(%d, std::move(value));\n%s}\n' % (name, mi, ft, i, presence))
            else:
                w('void %s::Set%s(%s value) {\n    F%s = std::move(value);\n%s}\n' % (name, mi, ft, mi, presence))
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
            hdr.append('extern const ::soap::TypeInfo kT_%s;' % name)
            if types[name]['element']:
                hdr.append('extern const ::soap::TypeInfo kT_%s;' % types[name]['element'])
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
        elif kind == 'text':
            w('const ::soap::TypeInfo kT_%s{::soap::TypeKind::Text, %s, kModule};' % (name, cstr(name)))
    w('')
    for _, kind, name in order:
        if kind != 'class':
            continue
        w = chunks[min(META_CHUNKS - 1, nclass * META_CHUNKS // len([1 for o in order if o[1] == 'class']))].append
        nclass += 1
        c = types[name]
        el = c['element']
        w('std::unique_ptr<TRemotable> New_%s() { return ::soap::Handed(std::make_unique<%s>()); }' % (name, name))
        if el:
            w('std::unique_ptr<TRemotable> New_%s() { return ::soap::Handed(std::make_unique<%s>()); }' % (el, el))
        rows = []
        for mnum, m in enumerate(c['members']):
            mi = ident(m['name'])
            k = member_kind(mod, m)
            flags = sum(FLAGS[f] for f in m['flags'])
            tref = '&kT_%s' % m['type'] if m['type'] in types else 'nullptr'
            C = 'static_cast<const %s&>(o)' % name
            M = 'static_cast<%s&>(o)' % name
            presence = '+[](const TRemotable& o) { return %s.%s_Specified(); }' % (C, mi) if 'opt' in m['flags'] else 'nullptr'
            value = set_value = obj = set_obj = count = item = set_items = enum_at = 'nullptr'
            ft = cxx_field_type(mod, m)
            slot_value = ('+[](const TRemotable& o) -> const void* { const void* p = %s.StoredScalar(%d); '
                          'return p ? p : &::soap::EmptyValue<%s>(); }' % (C, mnum, ft))
            if k in ('Object', 'DateTime', 'Decimal'):
                ot = object_type(mod, m)
                obj = '+[](const TRemotable& o) -> const TRemotable* { return %s.%s(); }' % (C, mi)
                set_obj = ('+[](TRemotable& o, std::unique_ptr<TRemotable> v) -> std::unique_ptr<TRemotable> { '
                           'return %s.Set%s(std::unique_ptr<%s>(static_cast<%s*>(v.release()))); }' % (M, mi, ot, ot))
            elif k == 'Enum':
                value = slot_value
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
                value = slot_value if k in SLOT_KINDS else '+[](const TRemotable& o) -> const void* { return &%s.%s(); }' % (C, mi)
                set_value = '+[](TRemotable& o, void* v) { %s.Set%s(std::move(*static_cast<%s*>(v))); }' % (M, mi, ft)
            rows.append('    {%s, %d, Kind::%s, %s, %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s},' % (
                cstr(m['name']), flags, k, tref, 'true' if m['secret'] else 'false', presence, value, set_value, obj, set_obj,
                count, item, set_items, enum_at))
        w('const ::soap::MemberInfo kM_%s[] = {\n%s\n};' % (name, '\n'.join(rows)))
        held = ('+[](const TRemotable& o) -> size_t { return static_cast<const %s&>(o).HeldBytes(); }' % name) if layout(mod, c)['stored'] else 'nullptr'
        w('const ::soap::TypeInfo kT_%s{::soap::TypeKind::Class, %s, kModule, nullptr, &New_%s, kM_%s, {}, Kind::String, nullptr, sizeof(%s), %s};' % (name, cstr(name), name, name, name, held))
        if el:
            w('const ::soap::TypeInfo kT_%s{::soap::TypeKind::Class, %s, kModule, &kT_%s, &New_%s, {}, {}, Kind::String, nullptr, sizeof(%s), %s};\n' % (el, cstr(el), name, el, el, held))
    for c in chunks:
        c.append('}  // namespace %s::detail' % cx)
    w = out.append
    w('// Generated from %s.contract: the port type and the registration routine.' % mod['name'])
    w('#include <cstring>\n#include <string>\n')
    w('#include "%s_meta.h"' % mod['base'])
    w('#include "platform/soap/registry.h"\n#include "platform/soap/settings.h"\n#include "platform/soap/xmldocument.h"\n')
    names, uris = wire_names(mod)
    w('// The distinct names and namespaces a message of this module carries: a read refuses more than')
    w('// its limits allow, so the limits must stay above these.')
    w('static_assert(::soap::ReadLimits{}.max_names > %d, "the distinct-name limit is below the module\'s own names");' % names)
    w('static_assert(::soap::ReadLimits{}.max_namespace_uris > %d, "the namespace limit is below the module\'s own namespaces");\n' % uris)
    w('namespace %s {\n' % cx)
    w('using namespace detail;\nnamespace {\n')
    # Interface descriptors, one per port type.
    for iface in mod['interfaces']:
        N = iface['name']
        for i, op in enumerate(iface['ops']):
            if op['params']:
                w('const ::soap::ParamDesc kP_%s_%d[] = {%s};' % (N, i, ', '.join('{%s, %s, %s, ::soap::ParamDirection::%s}' % (cstr(p['name']), cstr(p['type']), 'true' if p['secret'] else 'false', p['direction']) for p in op['params'])))
        if iface['ops']:
            w('const ::soap::OperationDesc kOps_%s[] = {' % N)
            for i, op in enumerate(iface['ops']):
                w('    {%s, %s, %s},' % (cstr(op['name']), ('kP_%s_%d' % (N, i)) if op['params'] else '{}', cstr('' if op['result'] in (None, '-') else op['result'])))
            w('};')
        w('const ::soap::InterfaceInfo kI_%s{%s, %s, kModule, %s, ::soap::PortStyle::%s};\n' % (
            N, cstr(N), cstr(iface['guid']), ('kOps_' + N) if iface['ops'] else '{}', iface['style'].capitalize()))
    # Registration.
    w('int32_t g_init_counter = 0;\n')
    w('std::string Ns(const char* path) { return ::soap::DataContractNamespace(path); }\n')
    def opt_string(ns, items):
        parts = []
        if ns:
            parts.append('"Namespace=\\"" + Ns(%s) + "\\""' % cstr(ns))
        if items:
            parts.append(cstr('ArrayItemName="%s"' % items))
        if not parts:
            return '""'
        return 'std::string("[") + ' + ' + ", " + '.join(parts) + ' + "]"'
    for iface in mod['interfaces']:
        N = iface['name']
        I = 'kI_' + N
        w('void RegisterPortType_%s() {' % N)
        w('    auto& inv = ::soap::InvRegistry();')
        w('    const std::string ns = Ns(%s);' % cstr(iface['ns']))
        w('    inv.RegisterInterface(%s, ns, %s, "", "");' % (I, cstr(iface['encoding'])))
        if 'action-abs' in iface:
            w('    inv.RegisterDefaultSOAPAction(%s, %s);' % (I, cstr(iface['action-abs'])))
        elif 'action' in iface:
            w('    inv.RegisterDefaultSOAPAction(%s, ns + %s);' % (I, cstr(iface['action'])))
        if iface['style'] == 'document':
            w('    inv.RegisterInvokeOptions(%s, ::soap::ioDocument);' % I)
        if iface['methods'] == 'no':
            w('}\n')
            continue
        rns = None if iface['result-ns'] == '-' else iface['result-ns']
        ritems = iface.get('result-items')
        w('    const std::string result_option = %s;' % opt_string(rns, ritems))
        for op in iface['ops']:
            rname = (op['result_name'] or iface['result-name']).replace('%operationName%', op['name'])
            w('    inv.RegisterMethodInfo(%s, %s, "", %s, %s);' % (I, cstr(op['name']), cstr('[ReturnName="%s"]' % rname), iface['method-flags']))
            for p in op['params']:
                reg = param_registration(mod, iface, p)
                if reg is None:
                    continue
                ns, items, flags = reg
                w('    inv.RegisterParamInfo(%s, %s, %s, "", %s, %d);' % (I, cstr(op['name']), cstr(p['name']), opt_string(ns, items), flags))
            if iface['result-param'] == 'yes':
                w('    inv.RegisterParamInfo(%s, %s, %s, "", result_option, %s);' % (I, cstr(op['name']), cstr(rname), iface.get('result-flags', '4')))
        w('}\n')
    # Type registration in seven consecutive routines.
    regs = []
    for _, kind, name in order:
        t = types[name]
        if kind == 'class':
            ext = t['xml'] if t['xml'] != name else ''
            regs.append(['    rem.RegisterXSClass(kT_%s, Ns(%s), %s, %s, false, ::soap::ocDefault);' % (name, cstr(t['ns']), cstr(name), cstr(ext))])
            for m in t['members']:
                if m.get('ext'):
                    regs[-1].append('    rem.RegisterExternalPropName(kT_%s, %s, %s);' % (name, cstr(m['name']), cstr(m['ext'])))
                if m['item']:
                    regs[-1].append('    rem.RegisterExternalPropName(kT_%s, %s, %s);' % (name, cstr(m['name']), cstr('[ArrayItemName="%s"]' % m['item'])))
        elif kind == 'element':
            el = t['element']
            ext = t['ext_element'] or (t['xml'] if el != t['xml'] else '')
            regs.append(['    rem.RegisterXSClass(kT_%s, Ns(%s), %s, %s, false, ::soap::ocDefault);' % (el, cstr(t['ns']), cstr(el), cstr(ext))])
        else:  # enumerations, arrays and named texts
            ext = t['xml'] if t['xml'] != name else ''
            regs.append(['    rem.RegisterXSInfo(kT_%s, Ns(%s), %s, %s);' % (name, cstr(t['ns']), cstr(name), cstr(ext))])
    parts = mod['parts']
    per = (len(regs) + parts - 1) // parts
    for i in range(parts):
        w('void RegisterContractTypes%d() {\n    [[maybe_unused]] auto& rem = ::soap::RemTypeRegistry();' % (i + 1))
        for r in regs[i * per:(i + 1) * per]:
            out.extend(r)
        w('}\n')
    w('}  // namespace\n')
    for _, kind, name in order:
        if kind == 'class':
            el = types[name]['element']
            for n in (name, el) if el else (name,):
                w('const ::soap::TypeInfo& %s::Type() const { return kT_%s; }' % (n, n))
                w('const ::soap::TypeInfo& %s::StaticType() { return kT_%s; }' % (n, n))
    w('')
    for i in mod['interfaces']:
        w('const ::soap::InterfaceInfo& %sInterface() { return kI_%s; }\n' % (i['name'], i['name']))
    w('const ::soap::TypeInfo* FindType(const char* name) {')
    if order:
        w('    static const ::soap::TypeInfo* const all[] = {')
        for _, kind, name in order:
            n = types[name]['element'] if kind == 'element' else name
            w('        &kT_%s,' % n)
        w('    };\n    for (const ::soap::TypeInfo* t : all)\n        if (std::strcmp(t->name, name) == 0) return t;')
    else:
        w('    (void)name;')
    w('    return nullptr;\n}\n')
    w('void Register() {\n    if (g_init_counter-- != 0) return;  // the body runs once per load')
    for i in mod['interfaces']:
        w('    RegisterPortType_%s();' % i['name'])
    for i in range(parts):
        w('    RegisterContractTypes%d();' % (i + 1))
    w('}\n')
    w('void Finalize() { ++g_init_counter; }\n')
    w('}  // namespace %s' % cx)


def wire_names(mod):
    """The distinct element and attribute names and namespaces of the module's messages: type and
    item names, member names, and the envelope's own (xsi's type and nil, the schema part's root)."""
    names = {'type', 'nil', 'schema', 'xsi', 'xs'}
    uris = {'xsi', 'xsd', 'xml'}
    for t in mod['types'].values():
        names.add(t.get('xml') or t['name'])
        uris.add(t.get('ns'))
        for m in t.get('members') or []:
            names.add(m['name'])
            if m.get('ext'):
                names.add(m['ext'])
            if m.get('item'):
                names.add(m['item'])
        if t['kind'] == 'array':
            names.add(item_xml(mod, t))
    for iface in mod['interfaces']:
        uris.add(iface.get('ns'))
    return len(names), len(uris)


def counts_path(data):
    """The checked-in member count of every class of a module, next to its data file."""
    return os.path.splitext(data)[0] + '.members'


def class_counts(mod):
    return {t['name']: len(t['members']) for t in mod['types'].values() if t['kind'] == 'class'}


def check_counts(mod, data):
    """Every class has the member count its tables give, counted once into the module's counts
    file: a member deleted from the data file fails the build even where no expect line watches."""
    path = counts_path(data)
    if not os.path.exists(path):
        raise Fail('%s: the checked-in member counts are missing' % path)
    want = {}
    with open(path, encoding='utf-8') as f:
        for no, line in enumerate(f, 1):
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            if len(line) != 2 or not line[1].isdigit() or line[0] in want:
                raise Fail('%s:%d: expected one "CLASS COUNT" line per class' % (path, no))
            want[line[0]] = int(line[1])
    have = class_counts(mod)
    for name in sorted(set(have) | set(want)):
        if name not in want:
            raise Fail('class %s has no checked-in member count in %s' % (name, path))
        if name not in have:
            raise Fail('%s counts members of %s, a class the data file lacks' % (path, name))
        if have[name] != want[name]:
            raise Fail('members of %s is %d, checked-in count %d' % (name, have[name], want[name]))


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: gen_contract.py DATA OUTDIR BASENAME')
    data, outdir, base = sys.argv[1:]
    try:
        mod = parse(data)
        mod['base'] = base
        expand_shapes(mod)
        check(mod)
        check_counts(mod, data)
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
