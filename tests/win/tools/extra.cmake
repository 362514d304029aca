# The WebView2 runtime stand-in: EmbeddedBrowserWebView.dll, placed by the tests where the
# program looks for the runtime inside the test prefix.
add_library(webview2_standin SHARED ${CMAKE_SOURCE_DIR}/tests/win/tools/webview-standin/standin.cpp)
set_target_properties(webview2_standin PROPERTIES
  OUTPUT_NAME EmbeddedBrowserWebView PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${BH_WIN_TEST_DIR}/tools)
target_link_libraries(webview2_standin PRIVATE user32 gdi32 ole32)
target_link_options(webview2_standin PRIVATE -static)
target_compile_options(webview2_standin PRIVATE ${BH_TOOL_OPT})

# The fake Core Audio device enumerator: fake_audio.dll, registered by the ducking tests as the
# user's class for MMDeviceEnumerator.
add_library(fake_audio SHARED ${CMAKE_SOURCE_DIR}/tests/win/tools/fake-audio/dll.cpp)
set_target_properties(fake_audio PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${BH_WIN_TEST_DIR}/tools)
target_link_libraries(fake_audio PRIVATE ole32 uuid)
target_link_options(fake_audio PRIVATE -static)
target_compile_options(fake_audio PRIVATE ${BH_TOOL_OPT})
