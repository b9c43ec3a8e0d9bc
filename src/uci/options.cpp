// Identification, options and the new game: "uci", "setoption", "ucinewgame" and
// the table and task set-up behind them.
#include <algorithm>
#include <cctype>

#include "uci/uci.hpp"
#include "util/convert.hpp"

namespace kovalt {

namespace {

std::string_view strip(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

OptionText readOptionText(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

    std::string_view name;
    if (const size_t at = text.find("name"); at != std::string_view::npos) {
        const size_t begin = at + 4;
        const size_t end = text.find("value", begin);
        name = text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    }
    std::string_view value = text;
    if (const size_t at = text.find("value"); at != std::string_view::npos) value = text.substr(at + 5);
    return {lower(strip(name)), lower(strip(value))};
}

void Uci::uci() {
    message.send("id name " + name);
    message.send("id author Corvin Malthe");
    message.send("option name Ponder type check default false");
    message.send("option name Hash type spin default ", hashDefault, " min 1 max ", hashMax);
    message.send("option name Clear Hash type button");
    message.send("option name Threads type spin default ", threadsDefault, " min 1 max 256");
    message.send("option name Affinity type string default ", affinity);
    message.send("option name Log type check default ", message.isLogging());
    message.send("option name MultiPV type spin default 1 min 1 max 256");
    message.send("option name UCI_AnalyseMode type check default false");
    message.send("uciok");
}

void Uci::setoption(std::string_view text) {
    const OptionText option = readOptionText(text);
    const std::string& key = option.name;
    const std::string& value = option.value;
    // Every value is read before anything changes, so a bad one leaves all as it was.
    if (key == "log") {
        if (toBool(value)) message.logOn();
        else message.logOff();
    } else if (key == "hash") {
        const uint64_t mb = std::clamp<uint64_t>(toUlong(value), 1, hashMax);
        resize(mb);
        hashOption = mb;
    } else if (key == "ponder") {
        ponderOption = toBool(value);
    } else if (key == "threads") {
        threads(toInt(value));
    } else if (key == "multipv") {
        multiPv = std::clamp(toInt(value), 1, multiPvMax);
    } else if (key == "affinity") {
        // Checked now rather than at the next "go", which could then not place its
        // threads: a text that does not read is refused and the old one stays.
        readAffinity(value);
        affinity = value;
    } else if (key == "clear hash") {
        clearSearch();
    } else if (key == "uci_analysemode") {
        notAnalysing = !toBool(value);
    } else {
        message.send("info error ", key, " is not a known option");
    }
}

void Uci::ucinewgame() {
    clearSearch();
    forgetLastMove();
    board.set(Board::startFen);
    positionRefused = false;
    placeTasks();
}

}  // namespace kovalt
