# Lays out STAGE/FOLDER with FILES (paths separated by |, each kept under its own name) and their
# SHA256SUMS, in the format sha256sum -c reads, then packs the folder into ZIP.
# usage: cmake -DFILES=a|b -DSTAGE=dir -DFOLDER=quelt-1.1.0 -DZIP=quelt-1.1.0.zip -P pack_release.cmake
string(REPLACE "|" ";" files "${FILES}")
set(folder ${STAGE}/${FOLDER})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder})
file(COPY ${files} DESTINATION ${folder})

file(GLOB names RELATIVE ${folder} ${folder}/*)
list(SORT names)
set(sums "")
foreach(name ${names})
    file(SHA256 ${folder}/${name} sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${folder}/SHA256SUMS "${sums}")

get_filename_component(zip_folder ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_folder})
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${FOLDER}
    WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
