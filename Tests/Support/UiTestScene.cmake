# The tests' headless UI scene as one library, for the tests, the benchmarks
# and the fuzz targets alike: a file the scene comes to need is added here
# and reaches all three. Its engine mode bakes the project's shaders and can
# run on the fake Metal shell. Included by each folder that links the scene;
# the library is made by the first of them.
if(NOT TARGET orvan_ui_test_scene)
  find_package(GTest REQUIRED)
  add_library(orvan_ui_test_scene STATIC
    ${CMAKE_CURRENT_LIST_DIR}/UiTestScene.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FakeMetalShell.cpp)
  target_link_libraries(orvan_ui_test_scene PUBLIC orvan_engine GTest::gtest PRIVATE ShaderBaker)
  target_compile_definitions(orvan_ui_test_scene PRIVATE ORVAN_SHADER_SOURCES="${PROJECT_SOURCE_DIR}/Data/Shaders")
endif()
