#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

/// The numbers of the loop's stage scenes shipped in content/scenes ("stageN.json"), in order.
inline std::vector<int> shippedStages() {
    std::vector<int> out;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(STROKEFALL_SOURCE_DIR) / "content" / "scenes")) {
        const std::string n = e.path().stem().string();
        if (n.rfind("stage", 0) == 0 && n.size() > 5 && n.find_first_not_of("0123456789", 5) == std::string::npos)
            out.push_back(std::stoi(n.substr(5)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testing_support
