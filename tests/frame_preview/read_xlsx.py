# Prints the cells of an XLSX workbook's sheets: "sheet cell kind value [number format]".
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if "xl/sharedStrings.xml" in z.namelist():
    for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
        shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
styles = ET.fromstring(z.read("xl/styles.xml"))
fmts = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.findall("m:numFmts/m:numFmt", NS)}
xfs = [int(x.get("numFmtId", "0")) for x in styles.findall("m:cellXfs/m:xf", NS)]
wb = ET.fromstring(z.read("xl/workbook.xml"))
names = [s.get("name") for s in wb.findall("m:sheets/m:sheet", NS)]
for i, name in enumerate(names, 1):
    sheet = ET.fromstring(z.read("xl/worksheets/sheet%d.xml" % i))
    print("sheet", name)
    for c in sheet.iter("{%s}c" % NS["m"]):
        v = c.find("m:v", NS)
        t = c.get("t", "n")
        value = v.text if v is not None else ""
        if t == "s":
            value = shared[int(value)]
        fmt = fmts.get(xfs[int(c.get("s", "0"))], "") if xfs else ""
        print(name, c.get("r"), t, value, fmt)
