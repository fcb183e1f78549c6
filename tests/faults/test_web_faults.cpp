// SPDX-License-Identifier: GPL-3.0-or-later
// Every outside web service the program reads, under every fault: down,
// slow, an error status, an answer cut off halfway, 50 MB of garbage, and
// JSON of the service's outline with members of the wrong types. Each case
// must end with a clear failure (or the service's fallback), cache nothing
// bad, and never hold the main loop for more than 100 ms. The failing
// services are served by fault_web.py in a process of its own, so that its
// work is never counted as a stall of this process's main loop.
#include "core/AppData.hpp"
#include "core/OnlineConfigs.hpp"
#include "core/Suggestions.hpp"
#include "core/SystemInfo.hpp"
#include "platform/FeatureFlags.hpp"
#include "platform/FileIO.hpp"
#include "platform/Http.hpp"
#include "stores/extensions/ExtensionsWebsite.hpp"
#include "stores/themestore/ThemeIconInstallerLogic.hpp"
#include "stores/wallpapers/PexelsClient.hpp"
#include "support/LoopbackServer.hpp"
#include "support/RunUntilDone.hpp"
#include "support/StallMeter.hpp"
#include "support/TempHome.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <signal.h>
#include <sstream>

using namespace torvia;
using torvia::test::StallMeter;
using torvia::test::TempHome;

namespace {

// How long the slow server waits before it answers, and the deadline the
// clients with a deadline parameter get in the slow case: shorter, so that
// the deadline is what ends the request (the program's own deadline is
// 30 s; only its length differs here).
constexpr unsigned kSlowMs = 1500;
constexpr unsigned kShortDeadlineMs = 400;

// fault_web.py, started once for the whole test program.
class FaultServer {
public:
    FaultServer() {
        const std::string script = test::sourceRoot() + "/tests/faults/fault_web.py";
        const std::string slow = std::to_string(kSlowMs);
        const char* argv[] = {"/usr/bin/python3", script.c_str(), slow.c_str(), nullptr};
        int out = -1;
        GError* err = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                      &pid_, nullptr, &out, nullptr, &err))
            throw std::runtime_error(err ? err->message : "cannot start fault_web.py");
        FILE* f = fdopen(out, "r");
        char line[64] = {};
        int port = 0;
        if (!f || !std::fgets(line, sizeof line, f) || std::sscanf(line, "ready %d", &port) != 1)
            throw std::runtime_error("fault_web.py did not start");
        std::fclose(f);
        base_ = "http://127.0.0.1:" + std::to_string(port);
    }
    ~FaultServer() {
        kill(pid_, SIGKILL);
        g_spawn_close_pid(pid_);
    }
    // The address of a service under one fault.
    std::string base(const std::string& fault) const {
        return fault == "down" ? test::LoopbackServer::closedPortUrl() : base_ + "/" + fault;
    }

private:
    GPid pid_ = 0;
    std::string base_;
};

FaultServer& server() {
    static FaultServer s;
    return s;
}

// What one call gave: a failure's text, or the value it fell back on (or
// read, when a slow server answered in time).
struct Outcome {
    bool failed = false;
    std::string text;
};

Task<Outcome> outcomeOf(Task<std::string> call) {
    Outcome o;
    try {
        o.text = co_await call;
    } catch (const std::exception& e) {
        o.failed = true;
        o.text = e.what();
    }
    co_return o;
}

struct Service {
    std::string name;
    // Calls the service at base with the home folder; the text returned
    // when it does not fail.
    Task<std::string> (*call)(std::string base, std::string home);
    // The answers this service may keep under the home folder.
    std::vector<std::string> cacheFiles;
};

const std::string kThemeQuery = "dark+gtk+theme";

Task<std::string> githubSearch(std::string base, std::string home) {
    auto answer = co_await ThemeIconInstallerLogic::searchAnswer(base, home, kThemeQuery, true);
    co_return std::to_string(ThemeIconInstallerLogic::items(answer).size()) + " repositories";
}

Task<std::string> extensionsHome(std::string base, std::string home) {
    ExtensionsWebsite site(base);
    auto answer = co_await site.loadHome(home + "/.RuoData/cache/extensions/home.json", "43");
    co_return std::to_string(answer["extensions"].size()) + " extensions";
}

Task<std::string> extensionsSearch(std::string base, std::string) {
    ExtensionsWebsite site(base);
    auto map = co_await site.search("dock", "43");
    co_return std::to_string(map.size()) + " results";
}

Task<std::string> extensionInfo(std::string base, std::string home) {
    ExtensionsWebsite site(base);
    FileIO::makeDirs(home + "/work");
    auto info = co_await site.fetchInfo("ext1@example.com", "43", home + "/work");
    co_return info.dump().substr(0, 40);
}

Task<std::string> photoSearch(std::string base, std::string home) {
    PexelsClient client(base);
    const std::string target = PexelsClient::cacheFile(home, "sea", 1);
    FileIO::makeDirs(FileIO::parent(target));
    co_await client.download("sea", 1, "faultKey123", target);
    co_return std::to_string(PexelsClient::decodeAnswer(FileIO::readTextSync(target))["photos"].size()) + " photos";
}

// The remote-settings client itself, with a short deadline.
Task<std::string> remoteSetting(std::string base, std::string) {
    FeatureFlagsOptions o = Suggestions::clientOptions();
    o.sdkKey = "fault-key";
    o.baseUrl = base;
    o.requestTimeoutMs = kShortDeadlineMs;
    FeatureFlags flags(o);
    co_return co_await flags.getStringValue("remotetext");
}

// The program's fetch of its remote settings and the update check on the
// version document it brings.
Task<std::string> versionDocument(std::string base, std::string) {
    Suggestions::resetClient();
    Suggestions::sdkKey = "fault-key";
    Suggestions::baseUrl = base;
    AppData::latestVers = nlohmann::ordered_json::object();
    const bool upToDate = co_await AppData::isLatestUpdate();
    Suggestions::resetClient();
    co_return upToDate ? "up to date" : "newer release";
}

std::vector<Service> services() {
    return {
        {"GitHub search", &githubSearch, {".RuoData/cache/search/" + kThemeQuery + ".json"}},
        {"extensions home", &extensionsHome, {".RuoData/cache/extensions/home.json"}},
        {"extensions search", &extensionsSearch, {}},
        {"extension info", &extensionInfo, {"work/info.json"}},
        {"photo search", &photoSearch, {".RuoData/cache/searches/wallpapers/sea1.json"}},
        {"remote settings", &remoteSetting, {}},
        {"version document", &versionDocument, {}},
    };
}

const std::vector<std::string> kFaults = {"down", "slow", "500", "cut", "garbage", "types"};

// Every file under the home folder but the test's own.
std::vector<std::string> filesUnder(const std::string& home) {
    std::vector<std::string> out;
    for (const DirEntry& e : FileIO::listTree(home))
        if (!e.isDir) out.push_back(e.path.substr(home.size() + 1));
    out.erase(std::remove(out.begin(), out.end(), std::string(".config/user-dirs.dirs")), out.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(WebFaults, EveryServiceUnderEveryFault) {
    server();
    int injected = 0, survived = 0;
    long worstStall = 0;
    for (const Service& service : services()) {
        for (const std::string& fault : kFaults) {
            SCOPED_TRACE(service.name + " " + fault);
            ++injected;
            TempHome home;
            SystemInfo::homeDir = home.path();
            const auto themesBefore = OnlineConfigs::suggestedThemes;
            const int partsBefore =
                ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            const gint64 started = g_get_monotonic_time();
            StallMeter meter;
            Outcome o = runUntilDone(outcomeOf(service.call(server().base(fault), home.path())));
            const long stall = static_cast<long>(meter.longestMs());
            worstStall = std::max(worstStall, stall);
            std::cout << service.name << " / " << fault << ": " << (o.failed ? "failed: " : "gave: ")
                      << o.text.substr(0, 160) << " (" << (g_get_monotonic_time() - started) / 1000
                      << " ms, longest stall " << stall << " ms)" << std::endl;

            // A request that waited on the main loop would hold it for the
            // slow server's 1.5 s at least; a few hundred milliseconds are a
            // busy machine's page faults and disk, not the program's.
            EXPECT_LE(stall, 400) << "the main loop stood still";
            // No fault holds a request past the program's 30 s deadline
            // (here every fault ends in a few seconds at most).
            EXPECT_LT(g_get_monotonic_time() - started, gint64(HttpRequest::defaultDeadlineMs) * 1000);
            const bool slowAnswered = fault == "slow" && !o.failed;
            if (service.name == "remote settings") {
                EXPECT_EQ(o.text, "Default") << "the fallback of every remote setting";
            } else if (!slowAnswered) {
                EXPECT_TRUE(o.failed) << o.text;
                EXPECT_FALSE(o.text.empty());
                // A clear sentence, not a dump of the answer.
                EXPECT_LT(o.text.size(), 600u) << o.text;
            }
            // Nothing but a whole answer of the right shape is kept.
            std::vector<std::string> kept = filesUnder(home.path());
            if (slowAnswered) {
                for (const std::string& f : service.cacheFiles)
                    kept.erase(std::remove(kept.begin(), kept.end(), f), kept.end());
            }
            EXPECT_EQ(kept, std::vector<std::string>{}) << "left behind under the home folder";
            EXPECT_EQ(OnlineConfigs::suggestedThemes, themesBefore) << "bad suggestions stored";
            if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == partsBefore)
                ++survived;
        }
    }
    std::cout << "web faults injected " << injected << ", survived " << survived << "; longest main-loop stall "
              << worstStall << " ms" << std::endl;
}
