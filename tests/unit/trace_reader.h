// The trace as the tests read it: its lines, each line parsed, the events of one name.
#pragma once

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual/virtual_host.h"

namespace tracetest {

using Json = nlohmann::json;
using namespace nlohmann::literals;  // R"({"item":202})"_json

// The trace's lines as written, for tests of the lines' own form.
inline std::vector<std::string> Lines(const std::string& trace = virtualhost::Trace()) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line parsed, in order; a line that is no JSON object throws, failing the test.
inline std::vector<Json> Events(const std::string& trace = virtualhost::Trace()) {
  std::vector<Json> events;
  for (const std::string& line : Lines(trace)) events.push_back(Json::parse(line));
  return events;
}

// The lines of one event, parsed, in order.
inline std::vector<Json> EventsOf(const std::string& event,
                                  const std::string& trace = virtualhost::Trace()) {
  std::vector<Json> found;
  for (Json& line : Events(trace)) {
    if (line.at("event") == event) found.push_back(std::move(line));
  }
  return found;
}

// The fields of each line of one event without its time and name, as one array, to compare
// with what a test expects: Fields("check") == R"([{"item":202,"checked":true}])"_json.
inline Json Fields(const std::string& event, const std::string& trace = virtualhost::Trace()) {
  Json fields = Json::array();
  for (Json& line : EventsOf(event, trace)) {
    line.erase("t");
    line.erase("event");
    fields.push_back(std::move(line));
  }
  return fields;
}

inline int Count(const std::string& event, const std::string& trace = virtualhost::Trace()) {
  return static_cast<int>(EventsOf(event, trace).size());
}

}  // namespace tracetest
