// For tests of the pictures the system writes: what an XML parser reads of
// one (platform/framework/tests/xml_texts.py, expat through Python).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kvx::testing {

// The texts of a picture's text elements, each as its code points in
// hexadecimal ("41 9 5A"); `parsed` tells whether the parser took the
// picture (false, and the parser's message as the one text, when not).
// None and `parsed` true without Python.
inline std::vector<std::string> XmlTexts(const std::string& svg, bool& parsed) {
  parsed = true;
  if (access("/usr/bin/python3", X_OK) != 0) return {};
  const char* sources = std::getenv("KVX_SOURCE_DIR");
  const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kvx_" +
                           std::to_string(getpid()) + "_xml_texts.svg";
  std::ofstream(file, std::ios::binary) << svg;
  const std::string command = "/usr/bin/python3 " + std::string(sources ? sources : ".") +
                              "/platform/framework/tests/xml_texts.py " + file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  std::remove(file.c_str());
  parsed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::vector<std::string> texts;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    texts.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return texts;
}

}  // namespace kvx::testing
