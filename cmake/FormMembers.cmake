# Form classes take their component members from their form data: relp_form_members() runs
# gen_form_members.py at build time, which writes <Class>_members.h (struct <Class>_Members) under
# form_members/ in the build tree, mirroring the source folder. Nothing generated is committed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(RELP_FORM_GEN ${CMAKE_CURRENT_LIST_DIR}/gen_form_members.py)
set(RELP_FORM_MEMBERS_DIR ${PROJECT_BINARY_DIR}/form_members)
# Every target may include a form's header, and with it the generated one beside it.
include_directories(${RELP_FORM_MEMBERS_DIR})

# relp_form_members(TARGET CLASS FORM file [OVER class])
# relp_form_members(TARGET CLASS SHARED file... [OVER class])
#   FORM: CLASS's own form file, a layer over OVER's forms when it opens with "inherited".
#   SHARED: CLASS is a C++ base of several forms and gets the components all of them add over OVER.
#   OVER: the class (declared before with this function) whose members CLASS already has.
# The header is generated for TARGET, whose sources include it as
# "<source folder>/<CLASS>_members.h".
function(relp_form_members target class)
  cmake_parse_arguments(F "" "FORM;OVER" "SHARED" ${ARGN})
  if(F_FORM AND F_SHARED OR NOT F_FORM AND NOT F_SHARED)
    message(FATAL_ERROR "relp_form_members(${target} ${class}): give either FORM or SHARED")
  endif()
  get_property(declared GLOBAL PROPERTY RELP_FORM_DESC_${class} SET)
  if(declared)
    message(FATAL_ERROR "relp_form_members(${target} ${class}): ${class} has its members declared already")
  endif()
  set(kind form)
  set(files ${F_FORM})
  if(F_SHARED)
    set(kind shared)
    set(files ${F_SHARED})
  endif()
  set(abs)
  foreach(f ${files})
    get_filename_component(a ${f} ABSOLUTE)
    list(APPEND abs ${a})
  endforeach()
  list(JOIN abs "," joined)
  set(desc "${class}|${kind}|${F_OVER}|${joined}")
  # The descs and files of CLASS and of every class it stands on, so the generator sees the whole chain.
  set(descs ${desc})
  set(deps ${abs})
  set(over ${F_OVER})
  while(over)
    get_property(base_desc GLOBAL PROPERTY RELP_FORM_DESC_${over})
    if(NOT base_desc)
      message(FATAL_ERROR "relp_form_members(${target} ${class}): OVER ${over} is not declared with relp_form_members before")
    endif()
    get_property(base_files GLOBAL PROPERTY RELP_FORM_FILES_${over})
    get_property(base_over GLOBAL PROPERTY RELP_FORM_OVER_${over})
    list(APPEND descs ${base_desc})
    list(APPEND deps ${base_files})
    set(over ${base_over})
  endwhile()
  set_property(GLOBAL PROPERTY RELP_FORM_DESC_${class} ${desc})
  set_property(GLOBAL PROPERTY RELP_FORM_FILES_${class} ${abs})
  set_property(GLOBAL PROPERTY RELP_FORM_OVER_${class} "${F_OVER}")

  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${RELP_FORM_MEMBERS_DIR}/${rel}/${class}_members.h)
  add_custom_command(OUTPUT ${out}
    COMMAND Python3::Interpreter ${RELP_FORM_GEN} ${PROJECT_SOURCE_DIR} ${out} ${class} ${descs}
    DEPENDS ${RELP_FORM_GEN} ${deps}
    COMMENT "Generating the form members of ${class}" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
