# The Windows program and the Windows-side test tools (cross build only).

set(HALORA_PROGRAM_SOURCES
  ${PROJECT_SOURCE_DIR}/Halora.cpp
  ${PROJECT_SOURCE_DIR}/Main.cpp
  ${PROJECT_SOURCE_DIR}/res/Halora.rc
)

# halora_add_program(<target> <output dir> <forms library>)
# Every variant is called Halora.exe, so the default title is the same.
function(halora_add_program target outdir formslib)
  add_executable(${target} WIN32 ${HALORA_PROGRAM_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${formslib} Halora::pacer)
  target_link_options(${target} PRIVATE -municode -mwindows -s -Wl,--gc-sections)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME Halora
    RUNTIME_OUTPUT_DIRECTORY ${outdir})
endfunction()

# The shipped program.
halora_add_program(Halora ${PROJECT_BINARY_DIR} Halora::forms)

# The same program with the test hooks of the forms layer compiled in.
halora_add_program(HaloraTestHooks ${PROJECT_BINARY_DIR}/testhooks Halora::forms_testhooks)

foreach(dir tests/win tests/resources/win tests/soak/win)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()

if(EXISTS ${PROJECT_SOURCE_DIR}/bench/win/CMakeLists.txt)
  add_subdirectory(bench/win)
endif()
