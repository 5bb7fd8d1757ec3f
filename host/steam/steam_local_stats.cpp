// host/steam/steam_local_stats.cpp: the local service's statistics, achievements and leaderboards, kept in "stats.txt" and "leaderboards.txt".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/steam/steam_local_state.h"
#include "host/steam/steam_record_file.h"

namespace {

std::string JoinDetails(const std::vector<int32_t>& details) {
    std::string out;
    for (size_t i = 0; i < details.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(details[i]);
    }
    return out;
}

std::vector<int32_t> SplitDetails(const std::string& text) {
    std::vector<int32_t> out;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        out.push_back(int32_t(std::strtol(p, &end, 10)));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

std::string FloatText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Better first: ascending boards keep the lowest score on top.
void Rank(const LocalBoard& board, std::vector<const LocalScore*>* order) {
    for (const LocalScore& s : board.scores) order->push_back(&s);
    std::stable_sort(order->begin(), order->end(), [&board](const LocalScore* a, const LocalScore* b) {
        return board.sortMethod == 1 ? a->score < b->score : a->score > b->score;
    });
}

class CLocalUserStats : public SteamUserStatsApi {
public:
    explicit CLocalUserStats(LocalService& s) : s(s) {}

    bool RequestCurrentStats() override {
        if (!s.statsRequested) s.LoadStats();
        s.statsRequested = true;
        s.Post(SteamStatsReceived{s.GameId(), kSteamResultOK});
        return true;
    }
    bool GetStat(const char* name, int32_t* value) override {
        const LocalStat* stat = Find(name);
        if (!stat || stat->isFloat) return false;
        *value = stat->intValue;
        return true;
    }
    bool GetStat(const char* name, float* value) override {
        const LocalStat* stat = Find(name);
        if (!stat || !stat->isFloat) return false;
        *value = stat->floatValue;
        return true;
    }
    bool SetStat(const char* name, int32_t value) override {
        LocalStat* stat = FindOrAdd(name, false, false);
        if (!stat) return false;
        stat->intValue = value;
        return true;
    }
    bool SetStat(const char* name, float value) override {
        LocalStat* stat = FindOrAdd(name, true, false);
        if (!stat || stat->isRate) return false;
        stat->floatValue = value;
        return true;
    }
    bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) override {
        LocalStat* stat = FindOrAdd(name, true, true);
        if (!stat || !stat->isRate || sessionLength <= 0) return false;
        stat->rateCount += countThisSession;
        stat->rateSeconds += sessionLength;
        stat->floatValue = float(stat->rateCount / stat->rateSeconds);
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override {
        if (!s.statsRequested || !name) return false;
        *achieved = s.achievements.count(name) != 0;
        return true;
    }
    bool SetAchievement(const char* name) override {
        if (!s.statsRequested || !name || !*name) return false;
        if (s.achievements.emplace(name, uint32_t(std::time(nullptr))).second) s.achievedSinceStore.push_back(name);
        return true;
    }
    bool ClearAchievement(const char* name) override {
        if (!s.statsRequested || !name) return false;
        s.achievements.erase(name);
        return true;
    }
    bool StoreStats() override {
        if (!s.statsRequested) return false;
        const bool saved = s.SaveStats();
        s.Post(SteamStatsStored{s.GameId(), saved ? kSteamResultOK : kSteamResultFail});
        if (saved) {
            for (const std::string& name : s.achievedSinceStore) s.Post(SteamAchievementStored{s.GameId(), name});
            s.achievedSinceStore.clear();
        }
        return saved;
    }
    bool ResetAllStats(bool achievementsToo) override {
        if (!s.statsRequested) return false;
        s.stats.clear();
        if (achievementsToo) s.achievements.clear();
        return true;
    }

    SteamAPICall FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) override {
        if (!name || !*name) return 0;
        if (Board(name) == 0) {
            s.boards.push_back({name, sortMethod, displayType, {}});
            s.SaveBoards();
        }
        return s.Finish(SteamLeaderboardFound{Board(name), 1});
    }
    SteamAPICall FindLeaderboard(const char* name) override {
        if (!name || !*name) return 0;
        const uint64_t handle = Board(name);
        return s.Finish(SteamLeaderboardFound{handle, uint8_t(handle != 0)});
    }
    std::string GetLeaderboardName(uint64_t leaderboard) override {
        return leaderboard >= 1 && leaderboard <= s.boards.size() ? s.boards[leaderboard - 1].name : "";
    }
    SteamAPICall DownloadLeaderboardEntries(uint64_t leaderboard, int32_t type, int32_t start, int32_t end) override {
        if (leaderboard < 1 || leaderboard > s.boards.size()) return 0;
        std::vector<const LocalScore*> order;
        Rank(s.boards[leaderboard - 1], &order);
        int32_t first = start, last = end;
        if (type == 1) {
            int32_t mine = -1;
            for (size_t i = 0; i < order.size(); ++i) {
                if (order[i]->user == s.UserId()) mine = int32_t(i) + 1;
            }
            if (mine < 0) last = first - 1;
            first += mine;
            last += mine;
        }
        const uint64_t entries = s.nextDownload++;
        auto& rows = s.downloads[entries];
        for (size_t i = 0; i < order.size(); ++i) {
            const int32_t rank = int32_t(i) + 1;
            const LocalScore* score = order[i];
            const bool friendOrSelf = score->user == s.UserId() || s.knownUsers.count(score->user);
            if (type == 2 ? !friendOrSelf : rank < first || rank > last) continue;
            rows.push_back({{score->user, rank, score->score, int32_t(score->details.size()), 0}, score->details});
        }
        return s.Finish(SteamScoresDownloaded{leaderboard, entries, int32_t(rows.size())});
    }
    bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, SteamLeaderboardEntry* entry, int32_t* details,
                                       int32_t maxDetails) override {
        auto found = s.downloads.find(entries);
        if (found == s.downloads.end() || index < 0 || size_t(index) >= found->second.size()) return false;
        const auto& [row, words] = found->second[size_t(index)];
        *entry = row;
        for (int32_t i = 0; details && i < maxDetails && size_t(i) < words.size(); ++i) details[i] = words[size_t(i)];
        return true;
    }
    SteamAPICall UploadLeaderboardScore(uint64_t leaderboard, int32_t method, int32_t score, const int32_t* details,
                                        int32_t detailCount) override {
        if (leaderboard < 1 || leaderboard > s.boards.size()) return s.Finish(SteamScoreUploaded{0, leaderboard, score, 0, 0, 0});
        LocalBoard& board = s.boards[leaderboard - 1];
        const int32_t previous = RankOf(board);
        LocalScore* mine = nullptr;
        for (LocalScore& entry : board.scores) {
            if (entry.user == s.UserId()) mine = &entry;
        }
        bool changed = false;
        if (!mine) {
            board.scores.push_back({s.UserId(), score, {}});
            mine = &board.scores.back();
            changed = true;
        } else if (method == 2) {
            changed = mine->score != score;
        } else {
            changed = board.sortMethod == 1 ? score < mine->score : score > mine->score;
        }
        if (changed || method == 2) {
            mine->score = score;
            mine->details.assign(details, details + (details ? std::max(detailCount, 0) : 0));
        }
        s.SaveBoards();
        return s.Finish(SteamScoreUploaded{1, leaderboard, score, uint8_t(changed), RankOf(board), previous});
    }

private:
    const LocalStat* Find(const char* name) const {
        if (!s.statsRequested || !name) return nullptr;
        auto found = s.stats.find(name);
        return found != s.stats.end() ? &found->second : nullptr;
    }
    // A statistic keeps the type it was made with.
    LocalStat* FindOrAdd(const char* name, bool isFloat, bool isRate) {
        if (!s.statsRequested || !name || !*name) return nullptr;
        auto [at, added] = s.stats.try_emplace(name);
        if (added) {
            at->second.isFloat = isFloat;
            at->second.isRate = isRate;
        }
        return at->second.isFloat == isFloat ? &at->second : nullptr;
    }
    uint64_t Board(const char* name) const {
        for (size_t i = 0; i < s.boards.size(); ++i) {
            if (s.boards[i].name == name) return i + 1;
        }
        return 0;
    }
    int32_t RankOf(const LocalBoard& board) const {
        std::vector<const LocalScore*> order;
        Rank(board, &order);
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i]->user == s.UserId()) return int32_t(i) + 1;
        }
        return 0;
    }

    LocalService& s;
};

}  // namespace

void LocalService::LoadStats() {
    for (const SteamRecord& r : SteamRecordFile_Read(Path("stats.txt"))) {
        if (r.size() < 3) continue;
        LocalStat stat;
        if (r[0] == "int") {
            stat.intValue = int32_t(std::strtol(r[2].c_str(), nullptr, 10));
        } else if (r[0] == "float") {
            stat.isFloat = true;
            stat.floatValue = std::strtof(r[2].c_str(), nullptr);
        } else if (r[0] == "rate" && r.size() >= 4) {
            stat.isFloat = stat.isRate = true;
            stat.rateCount = std::strtod(r[2].c_str(), nullptr);
            stat.rateSeconds = std::strtod(r[3].c_str(), nullptr);
            stat.floatValue = stat.rateSeconds > 0 ? float(stat.rateCount / stat.rateSeconds) : 0.0f;
        } else if (r[0] == "achievement") {
            achievements[r[1]] = uint32_t(std::strtoul(r[2].c_str(), nullptr, 10));
            continue;
        } else {
            continue;
        }
        stats[r[1]] = stat;
    }
}

bool LocalService::SaveStats() const {
    std::vector<SteamRecord> records;
    for (const auto& [name, stat] : stats) {
        if (stat.isRate) records.push_back({"rate", name, FloatText(stat.rateCount), FloatText(stat.rateSeconds)});
        else if (stat.isFloat) records.push_back({"float", name, FloatText(stat.floatValue)});
        else records.push_back({"int", name, std::to_string(stat.intValue)});
    }
    for (const auto& [name, time] : achievements) records.push_back({"achievement", name, std::to_string(time)});
    return SteamRecordFile_Write(Path("stats.txt"), records);
}

void LocalService::LoadBoards() {
    boards.clear();
    for (const SteamRecord& r : SteamRecordFile_Read(Path("leaderboards.txt"))) {
        if (r[0] == "board" && r.size() >= 4) {
            boards.push_back({r[1], int32_t(std::strtol(r[2].c_str(), nullptr, 10)),
                              int32_t(std::strtol(r[3].c_str(), nullptr, 10)), {}});
        } else if (r[0] == "score" && r.size() >= 4) {
            for (LocalBoard& b : boards) {
                if (b.name != r[1]) continue;
                b.scores.push_back({std::strtoull(r[2].c_str(), nullptr, 10), int32_t(std::strtol(r[3].c_str(), nullptr, 10)),
                                    r.size() >= 5 ? SplitDetails(r[4]) : std::vector<int32_t>{}});
            }
        }
    }
}

bool LocalService::SaveBoards() const {
    std::vector<SteamRecord> records;
    for (const LocalBoard& b : boards) {
        records.push_back({"board", b.name, std::to_string(b.sortMethod), std::to_string(b.displayType)});
        for (const LocalScore& s : b.scores)
            records.push_back({"score", b.name, std::to_string(s.user), std::to_string(s.score), JoinDetails(s.details)});
    }
    return SteamRecordFile_Write(Path("leaderboards.txt"), records);
}

std::unique_ptr<SteamUserStatsApi> LocalUserStats_Create(LocalService& service) {
    return std::make_unique<CLocalUserStats>(service);
}
