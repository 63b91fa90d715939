// Test names from the cases' descriptions (a `what` field), for readable test lists.
#pragma once

#include <cctype>
#include <string>

struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
      name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + "_" + std::to_string(info.index);
  }
};
