# The runtime relay: a stand-in for jre\bin\java.exe that runs the host's Java
# through relay_server.py. A tool for trying launchers here, never shipped.
add_executable(java_relay relay/java_relay.cpp)
target_link_options(java_relay PRIVATE -static -municode)
target_link_libraries(java_relay PRIVATE ws2_32)
