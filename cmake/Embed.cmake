# Writes IN as a C++ byte array named VAR into OUT (run by relp_embed at build time).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" len)
math(EXPR size "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// generated from ${IN}\nextern const unsigned char ${VAR}[];\nextern const unsigned long ${VAR}_size;\nconst unsigned char ${VAR}[] = {${bytes}0x00};\nconst unsigned long ${VAR}_size = ${size};\n")
