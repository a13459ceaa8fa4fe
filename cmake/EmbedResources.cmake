# launcher_embed_resources(TARGET): once TARGET is linked, writes the interface string tables and
# the two font resources from assets/ into its executable with packforge (on Windows, compiled
# into its resource section instead). Every build of the launcher carries them; settings are the
# publisher's and come later.
# launcher_embed_skin(TARGET): the same for the default skin's image pack (assets/skin/png/pack),
# which a publisher may replace with "packforge skin".
set(LAUNCHER_STRINGS_FILE ${CMAKE_CURRENT_LIST_DIR}/../assets/strings.txt)
set(LAUNCHER_FONT_TRAJANPRO ${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/Quattrocento-Regular.otf)
set(LAUNCHER_FONT_NECKAR ${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/Lemonada-Regular.otf)
set(LAUNCHER_SKIN_PACK_DIR ${CMAKE_CURRENT_LIST_DIR}/../assets/skin/png/pack)

function(launcher_embed_resources target)
    if(WIN32)
        launcher_windows_resources(${target})
        return()
    endif()
    add_dependencies(${target} packforge)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND packforge strings $<TARGET_FILE:${target}> ${LAUNCHER_STRINGS_FILE}
        COMMAND packforge fonts $<TARGET_FILE:${target}>
                TRAJANPRO=${LAUNCHER_FONT_TRAJANPRO} NECKAR=${LAUNCHER_FONT_NECKAR}
        COMMENT "Embedding strings and fonts into ${target}"
        VERBATIM)
    # The resources are written after linking, so a changed asset must relink the target.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        ${LAUNCHER_STRINGS_FILE} ${LAUNCHER_FONT_TRAJANPRO} ${LAUNCHER_FONT_NECKAR})
endfunction()

# On Windows the strings and fonts are compiled into the executable's resource section by the
# resource compiler: a script from assets/strings.txt (same ids and texts as "packforge strings")
# and the two font files as RCDATA under their names.
function(launcher_windows_resources target)
    file(READ ${LAUNCHER_STRINGS_FILE} content)
    # UTF-8 texts in narrow strings: the compiler converts those (not L"" ones) by the code page.
    # Semicolons would split the lines below as list separators; they travel as a placeholder.
    string(REPLACE ";" "<semicolon>" content "${content}")
    string(REGEX MATCHALL "[^\n]+" lines "${content}")
    set(table "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([0-9]+)[ \t]+\"(.*)\"[ \t\r]*$")
            set(id ${CMAKE_MATCH_1})
            set(text "${CMAKE_MATCH_2}")
            # The file's escapes are \n, \t, \" and \\; the resource compiler writes a quote as "".
            string(REPLACE "\\\"" "\"\"" text "${text}")
            string(REPLACE "<semicolon>" ";" text "${text}")
            string(APPEND table "    ${id}, \"${text}\"\n")
        endif()
    endforeach()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
    file(CONFIGURE OUTPUT ${rc} CONTENT [=[
#pragma code_page(65001)
LANGUAGE 0, 0
TRAJANPRO RCDATA "@LAUNCHER_FONT_TRAJANPRO@"
NECKAR RCDATA "@LAUNCHER_FONT_NECKAR@"
STRINGTABLE
{
@table@}
]=] @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LAUNCHER_STRINGS_FILE})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${LAUNCHER_FONT_TRAJANPRO};${LAUNCHER_FONT_NECKAR}")
    target_sources(${target} PRIVATE ${rc})
endfunction()

function(launcher_embed_skin target)
    add_dependencies(${target} packforge)
    file(GLOB pictures CONFIGURE_DEPENDS ${LAUNCHER_SKIN_PACK_DIR}/*.png)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND packforge skin $<TARGET_FILE:${target}> ${LAUNCHER_SKIN_PACK_DIR}
        COMMENT "Embedding the default skin into ${target}"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${pictures})
endfunction()
