# Copies the module's source IN to OUT with no lower limit on its team (team_from_samples 0) and
# nothing else changed, for bench/threads: where that module's teams first beat its one thread is
# where a team starts to pay. Fails when the source sets no such limit.
# usage: cmake -DIN=src/quelt.cpp -DOUT=build/bench/any_team.cpp -P any_team.cmake
file(READ ${IN} text)
string(REGEX REPLACE "\n(static const long long team_from_samples = )[^;\n]*;" "\n\\10;" changed "${text}")
if(changed STREQUAL text)
    message(FATAL_ERROR "${IN} sets no 'static const long long team_from_samples = ...;' to set to 0")
endif()
file(WRITE ${OUT} "${changed}")
