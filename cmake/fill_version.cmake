# Copies IN to OUT with every @QUELT_VERSION@ replaced by VERSION, and nothing else changed.
# usage: cmake -DIN=src/quelt.m -DOUT=build/help/quelt.m -DVERSION=1.1.0 -P fill_version.cmake
file(READ ${IN} text)
string(REPLACE "@QUELT_VERSION@" "${VERSION}" text "${text}")
file(WRITE ${OUT} "${text}")
