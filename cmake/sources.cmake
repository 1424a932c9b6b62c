# Every file the build compiles, by part, relative to the project's root. The native build and
# the web page's build (frontends/web/CMakeLists.txt) both take their files from these lists.
#
# A NEW FILE GOES INTO ITS LIST HERE (the import's into tools/import/sources.cmake): the
# configuration stops, naming the file, while any .cpp under the source folders, any .h of the
# layers, or any file of the web page's site/, data/*.plg or docs/man/ is in no list
# (glintorb_check_listed below), so that a merge cannot drop a file quietly.

# The emulated PC's devices, in every build.
set(GLINTORB_DEVICE_SOURCES
  platform/bios_keys.cpp
  platform/dpmi.cpp
  platform/interrupts.cpp
  platform/keyboard.cpp
  platform/machine.cpp
  platform/memory.cpp
  platform/surroundings.cpp
  platform/timer.cpp
  platform/video_dac.cpp
  platform/video_memory.cpp
  platform/video_modes.cpp
  platform/video_state.cpp
  platform/video_text.cpp
)

# The devices that the web page replaces: the terminal's console, the console's output streams, the native ways out.
set(GLINTORB_DEVICE_NATIVE_SOURCES
  platform/conio.cpp
  platform/console_output.cpp
  platform/machine_run.cpp
)

# Their web page counterparts.
set(GLINTORB_DEVICE_WEB_SOURCES
  platform/web/conio.cpp
  platform/web/console_output.cpp
  platform/web/machine_run.cpp
)

# The program's own logic.
set(GLINTORB_LOGIC_SOURCES
  driver/keys.cpp
  driver/loop.cpp
  driver/vazedav.cpp
  scene/plg.cpp
  scene/prepare.cpp
  scene/store.cpp
  render/bands.cpp
  render/depthsort.cpp
  render/filler.cpp
  render/filler_reference.cpp
  render/project.cpp
  render/reference.cpp
  render/solid.cpp
  render/view.cpp
  render/wire.cpp
  render/workers.cpp
  display/vesalib.cpp
  envmapfile/envmapfile.cpp
  envmapfile/rdc.cpp
)

# The vector span writer for the target (render/vector_span.h): one of the two.
set(GLINTORB_VECTOR_SPAN_X86_SOURCES render/vector_span/x86.cpp)
set(GLINTORB_VECTOR_SPAN_NONE_SOURCES render/vector_span/none.cpp)

# The front ends' shared helpers, and the GIF and video encoders with giflib and FFmpeg or their
# stand-ins without.
set(GLINTORB_FRONTEND_COMMON_SOURCES
  frontends/common/aspect.cpp
  frontends/common/child.cpp
  frontends/common/console_prompt.cpp
  frontends/common/font_table.cpp
  frontends/common/framing.cpp
  frontends/common/handoff.cpp
  frontends/common/headless_job.cpp
  frontends/common/keyscript.cpp
  frontends/common/map_choice.cpp
  frontends/common/map_folder.cpp
  frontends/common/model_import.cpp
  frontends/common/mouse.cpp
  frontends/common/options.cpp
  frontends/common/output_file.cpp
  frontends/common/picture_scale.cpp
  frontends/common/png_image.cpp
  frontends/common/program_args.cpp
  frontends/common/psf_font.cpp
  frontends/common/recorder.cpp
  frontends/common/set1_keys.cpp
  frontends/common/shared_files.cpp
  frontends/common/start.cpp
  frontends/common/text_screen.cpp
)

set(GLINTORB_GIF_ENCODER_SOURCES frontends/common/gif_encoder.cpp)
set(GLINTORB_NO_GIF_ENCODER_SOURCES frontends/common/no_gif_encoder.cpp)
set(GLINTORB_VIDEO_ENCODER_SOURCES frontends/common/video_encoder.cpp)
set(GLINTORB_NO_VIDEO_ENCODER_SOURCES frontends/common/no_video_encoder.cpp)

# Of those, what the web page builds: the key table, the options and the start with the program's
# command line, the text screen and its font table, the mouse's translation into keys, what the
# console waits for.
set(GLINTORB_WEB_COMMON_SOURCES
  frontends/common/console_prompt.cpp
  frontends/common/font_table.cpp
  frontends/common/map_folder.cpp
  frontends/common/mouse.cpp
  frontends/common/options.cpp
  frontends/common/program_args.cpp
  frontends/common/set1_keys.cpp
  frontends/common/shared_files.cpp
  frontends/common/start.cpp
  frontends/common/text_screen.cpp
)

# The programs' own files.
set(GLINTORB_HEADLESS_SOURCES frontends/headless/main.cpp frontends/headless/scripted_keys.cpp)
set(GLINTORB_THUMBNAILER_SOURCES frontends/thumbnailer/main.cpp)
set(GLINTORB_TURNTABLE_SOURCES frontends/turntable/main.cpp)

# The window's parts (also compiled into its tests), and its main.
set(GLINTORB_WINDOW_PARTS_SOURCES
  frontends/window/capture.cpp
  frontends/window/event_loop.cpp
  frontends/window/input.cpp
  frontends/window/launch.cpp
  frontends/window/refresh.cpp
  frontends/window/scancodes.cpp
  frontends/window/shape.cpp
  frontends/window/surroundings.cpp
  frontends/window/window.cpp
)

set(GLINTORB_WINDOW_MAIN_SOURCES frontends/window/main.cpp)

# The web page's front end.
set(GLINTORB_WEB_SOURCES
  frontends/web/main.cpp
)

# The tools (the import's lists are tools/import/sources.cmake).
set(GLINTORB_MKENV_SOURCES
  tools/mkenv/envmap_io.cpp
  tools/mkenv/image.cpp
  tools/mkenv/looks.cpp
  tools/mkenv/main.cpp
  tools/mkenv/picture.cpp
)

set(GLINTORB_FONTTABLE_SOURCES tools/fonttable/main.cpp)
set(GLINTORB_IMPORT_MAIN_SOURCES tools/import/main.cpp)
set(GLINTORB_IMPORT_PAGE_SOURCES tools/import/web_main.cpp)
set(GLINTORB_IMPORT_PAGE_SIMPLIFY_SOURCES tools/import/simplify.cpp tools/import/web_meshopt.cpp)

# Headers, by layer (cmake/layers.cmake makes each layer's view of them).
set(GLINTORB_LOGIC_HEADERS
  display/limits.h
  display/vesalib.h
  driver/driver.h
  envmapfile/envmapfile.h
  envmapfile/rdc.h
  render/bands.h
  render/camera.h
  render/depthsort.h
  render/filler.h
  render/projection.h
  render/reference.h
  render/render.h
  render/vector_span.h
  render/workers.h
  scene/scene.h
)

# (The devices' headers, private ones included: the devices see them all.)
set(GLINTORB_DEVICE_HEADERS
  platform/bios_keys.h
  platform/conio.h
  platform/console_output.h
  platform/dpmi.h
  platform/interrupts.h
  platform/interrupts_internal.h
  platform/keyboard.h
  platform/machine.h
  platform/memory.h
  platform/surroundings.h
  platform/timer.h
  platform/type_ahead_internal.h
  platform/video.h
  platform/video_internal.h
)

# (The front ends' own headers.)
set(GLINTORB_FRONTEND_HEADERS
  frontends/headless/scripted_keys.h
  frontends/window/capture.h
  frontends/window/event_loop.h
  frontends/window/input.h
  frontends/window/launch.h
  frontends/window/refresh.h
  frontends/window/scancodes.h
  frontends/window/shape.h
  frontends/window/surroundings.h
  frontends/window/window.h
)

# (The front ends' shared helpers' headers.)
set(GLINTORB_FRONTEND_COMMON_HEADERS
  frontends/common/aspect.h
  frontends/common/builtin_font.h
  frontends/common/child.h
  frontends/common/console_prompt.h
  frontends/common/font_table.h
  frontends/common/framing.h
  frontends/common/gif_encoder.h
  frontends/common/handoff.h
  frontends/common/headless_job.h
  frontends/common/keyscript.h
  frontends/common/map_choice.h
  frontends/common/map_folder.h
  frontends/common/model_import.h
  frontends/common/mouse.h
  frontends/common/options.h
  frontends/common/output_file.h
  frontends/common/picture_scale.h
  frontends/common/png_image.h
  frontends/common/program_args.h
  frontends/common/psf_font.h
  frontends/common/recorder.h
  frontends/common/set1_keys.h
  frontends/common/shared_files.h
  frontends/common/start.h
  frontends/common/text_screen.h
  frontends/common/video_encoder.h
)

# (The tools' headers.)
set(GLINTORB_TOOL_HEADERS
  tools/import/command.h
  tools/import/mesh.h
  tools/import/mesh_geometry.h
  tools/import/oldplg.h
  tools/import/page_import.h
  tools/import/pipeline.h
  tools/import/reader.h
  tools/import/sandbox.h
  tools/import/simplify.h
  tools/mkenv/mkenv.h
)

# The tests: one program per folder, test_<folder>, with its files.
set(GLINTORB_TEST_FOLDERS
  cli
  console
  display
  envmapfile
  filler
  frontends
  hostile
  import
  install
  keyboard
  loop
  memory
  outputs
  perf
  pictures
  recording
  render
  scene
  textscreen
  timer
  video
  window
)
set(GLINTORB_TEST_CLI_SOURCES tests/cli/command_line_test.cpp tests/cli/programs_test.cpp)
set(GLINTORB_TEST_CONSOLE_SOURCES tests/console/console_test.cpp)
set(GLINTORB_TEST_DISPLAY_SOURCES
  tests/display/headless_test.cpp
  tests/display/kit_modes_test.cpp
  tests/display/kit_present_test.cpp
)
set(GLINTORB_TEST_ENVMAPFILE_SOURCES
  tests/envmapfile/mkenv_test.cpp
  tests/envmapfile/rdc_test.cpp
  tests/envmapfile/reader_test.cpp
)
set(GLINTORB_TEST_FILLER_SOURCES
  tests/filler/filler_test.cpp
  tests/filler/solid_run_test.cpp
  tests/filler/solid_test.cpp
  tests/filler/vector_span_test.cpp
)
set(GLINTORB_TEST_FRONTENDS_SOURCES
  tests/frontends/child_test.cpp
  tests/frontends/console_prompt_test.cpp
  tests/frontends/handoff_test.cpp
  tests/frontends/map_choice_test.cpp
  tests/frontends/map_folder_test.cpp
  tests/frontends/mouse_test.cpp
  tests/frontends/options_test.cpp
  tests/frontends/output_file_test.cpp
  tests/frontends/recorder_test.cpp
  tests/frontends/set1_keys_test.cpp
)
set(GLINTORB_TEST_HOSTILE_SOURCES
  tests/hostile/fuzz_replay_test.cpp
  tests/hostile/hostile_input_test.cpp
)
set(GLINTORB_TEST_IMPORT_SOURCES
  tests/import/command_test.cpp
  tests/import/formats_test.cpp
  tests/import/fuzz_replay_test.cpp
  tests/import/handoff_test.cpp
  tests/import/import_support.cpp
  tests/import/models.cpp
  tests/import/oldplg_test.cpp
  tests/import/page_import_test.cpp
  tests/import/shape_test.cpp
)
set(GLINTORB_TEST_INSTALL_SOURCES tests/install/install_test.cpp)
set(GLINTORB_TEST_KEYBOARD_SOURCES tests/keyboard/keyboard_test.cpp)
set(GLINTORB_TEST_LOOP_SOURCES tests/loop/loop_test.cpp)
set(GLINTORB_TEST_MEMORY_SOURCES tests/memory/memory_test.cpp)
set(GLINTORB_TEST_OUTPUTS_SOURCES tests/outputs/output_files_test.cpp)
set(GLINTORB_TEST_PERF_SOURCES
  tests/perf/filler_sweep_test.cpp
  tests/perf/frames_test.cpp
  tests/perf/line_sweep_test.cpp
  tests/perf/sort_test.cpp
  tests/perf/threads_test.cpp
  tests/perf/tuner_test.cpp
)
set(GLINTORB_TEST_PICTURES_SOURCES
  tests/pictures/framing_test.cpp
  tests/pictures/recording_formats_test.cpp
  tests/pictures/turntable_gif_test.cpp
  tests/pictures/turntable_video_test.cpp
)
set(GLINTORB_TEST_RECORDING_SOURCES tests/recording/gif_test.cpp tests/recording/record_run_test.cpp)
set(GLINTORB_TEST_RENDER_SOURCES
  tests/render/bands_test.cpp
  tests/render/clip_test.cpp
  tests/render/project_test.cpp
  tests/render/view_test.cpp
  tests/render/wire_run_test.cpp
)
set(GLINTORB_TEST_SCENE_SOURCES
  tests/scene/loader_test.cpp
  tests/scene/models_test.cpp
  tests/scene/prepare_test.cpp
  tests/scene/startup_test.cpp
)
set(GLINTORB_TEST_TEXTSCREEN_SOURCES tests/textscreen/text_screen_test.cpp)
set(GLINTORB_TEST_TIMER_SOURCES tests/timer/readtime_test.cpp)
set(GLINTORB_TEST_VIDEO_SOURCES tests/video/adapter_test.cpp tests/video/text_mode_test.cpp)
set(GLINTORB_TEST_WINDOW_SOURCES
  tests/window/window_gif_test.cpp
  tests/window/window_parts_test.cpp
  tests/window/window_run_test.cpp
  tests/window/window_video_test.cpp
  tests/window/xsession.cpp
)
set(GLINTORB_TEST_SUPPORT_SOURCES tests/support/support.cpp)

# The libFuzzer targets (tests/fuzz/<target>_fuzz.cpp each), the import's where it is built.
set(GLINTORB_FUZZ_TARGETS plg envmap_read rdc_decompress rdc_roundtrip filler line frame)
set(GLINTORB_FUZZ_IMPORT_TARGETS import_plg import_mesh)

# The benchmarks.
set(GLINTORB_BENCH_SOURCES bench/micro.cpp)

set(GLINTORB_OSMESA_SOURCES bench/osmesa_compare.cpp)
set(GLINTORB_IMPORT_BENCH_SOURCES bench/import.cpp tests/import/models.cpp)

# The bundled models, copied beside the default env.map.
set(GLINTORB_BUNDLED_MODELS
  data/cube.plg
  data/knot.plg
  data/knot15000.plg
  data/knot8000.plg
  data/torus.plg
)

# The man pages, one per program (installed for the programs this build makes).
set(GLINTORB_MAN_PAGES
  docs/man/glintorb-headless.1
  docs/man/glintorb-import.1
  docs/man/glintorb-mkenv.1
  docs/man/glintorb-thumbnailer.1
  docs/man/glintorb-turntable.1
  docs/man/glintorb.1
)

# The web page's own files, copied into the site as they are.
set(GLINTORB_PAGE_FILES
  frontends/web/site/fit.js
  frontends/web/site/import-worker.js
  frontends/web/site/import.js
  frontends/web/site/index.html
  frontends/web/site/look-picker.js
  frontends/web/site/page.css
  frontends/web/site/page.js
  frontends/web/site/pictures.js
)

# The lists above as absolute paths, as every CMakeLists.txt takes them; then the import's,
# which are absolute already.
get_cmake_property(glintorb_variables VARIABLES)
set(GLINTORB_FILE_LISTS "")
foreach(variable ${glintorb_variables})
  if(variable MATCHES "^GLINTORB_.*_(SOURCES|HEADERS)$|^GLINTORB_(BUNDLED_MODELS|MAN_PAGES|PAGE_FILES)$")
    list(APPEND GLINTORB_FILE_LISTS ${variable})
    list(TRANSFORM ${variable} PREPEND ${PROJECT_SOURCE_DIR}/)
  endif()
endforeach()
include(${PROJECT_SOURCE_DIR}/tools/import/sources.cmake)
list(APPEND GLINTORB_FILE_LISTS GLINTORB_IMPORT_CORE_SOURCES GLINTORB_IMPORT_SOURCES)

# Stops the configuration when a source file of the tree is in none of the lists above.
function(glintorb_check_listed)
  set(listed "")
  foreach(variable ${GLINTORB_FILE_LISTS})
    foreach(file ${${variable}})
      file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} ${file})
      list(APPEND listed ${file})
    endforeach()
  endforeach()
  foreach(target ${GLINTORB_FUZZ_TARGETS} ${GLINTORB_FUZZ_IMPORT_TARGETS})
    list(APPEND listed tests/fuzz/${target}_fuzz.cpp)
  endforeach()
  # Every .cpp of the tree, and the layers' headers (each layer's view is made from the lists).
  execute_process(
    COMMAND find driver scene render display envmapfile platform frontends tools tests bench -name *.cpp
    COMMAND sort
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE sources RESULT_VARIABLE status)
  execute_process(
    COMMAND find driver scene render display envmapfile platform frontends tools -name *.h
    COMMAND sort
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE headers)
  # The page's own files, the bundled models and the man pages, which are copied as listed.
  execute_process(
    COMMAND find frontends/web/site data docs/man -type f ( -path frontends/web/site/* -o -name *.plg -o -name *.1 )
    COMMAND sort
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE copied)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot list the source tree to check cmake/sources.cmake (find: ${status})")
  endif()
  string(REPLACE "\n" ";" found "${sources}${headers}${copied}")
  set(missing "")
  foreach(file ${found})
    if(NOT file IN_LIST listed)
      string(APPEND missing "  ${file}\n")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "These files are in no source list; add each to its list in cmake/sources.cmake "
                        "(the import's in tools/import/sources.cmake):\n${missing}")
  endif()
endfunction()
