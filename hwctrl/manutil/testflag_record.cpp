/*
 * Holds the test flag record's rules apart from storage: testflag.cpp reads the 92-byte record
 * from the vendor area, passes it here and writes it back when told to. read_flag and apply_flag
 * look a name up first among the three counter names, then in the four item tables in areas_of
 * order, matching exactly. apply_flag only changes the in-memory record and reports through
 * SetResult whether it should be written. flag_report builds one section per area, each shown from
 * that area's byte 0 "tested" flag.
 */
#include "testflag_record.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace hwctrl {

namespace {

// Accepts only a whole base-10 number that fits a long: "" and "12x" give nullopt, while "-1"
// parses and is left to callers to range-check. errno is cleared first because strtol sets it only
// on failure.
std::optional<long> decimal(const std::string &text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

// Exact, case-sensitive match; the first entry wins, and nullptr means the name is not in this
// table.
const TestError *find_item(const TestError *items, int length, const std::string &name) {
    for (int i = 0; i < length; ++i) {
        if (name == items[i].szName) {
            return &items[i];
        }
    }
    return nullptr;
}

/* The four item areas with their name tables, in report order. */
template <typename Record> auto areas_of(Record &record) {
    using Byte = std::conditional_t<std::is_const_v<Record>, const unsigned char, unsigned char>;
    struct Areas {
        const TestError *items;
        int length;
        Byte *bytes;
    };
    // The order is relied on: apply_flag treats entry 0 as the production test area.
    return std::array<Areas, 4>{Areas{PTFError, PTFErrorLength, record.rgPTFuncTestError},
                                Areas{PTBError, PTBErrorLength, record.rgPTBurninError},
                                Areas{FTFError, FTFErrorLength, record.rgFTFuncTestError},
                                Areas{FTBError, FTBErrorLength, record.rgFTBurninError}};
}

// Maps a counter name to its field and points tested at the area whose byte 0 marks that test as
// run; both pre burn-in counters share rgPTBurninError. An unknown name returns nullptr and leaves
// tested as it was.
uint32_t *counter_of(TARN_TEST_FLAG &record, const std::string &name, unsigned char *&tested) {
    if (name == "pt_mem_cnt") {
        tested = record.rgPTBurninError;
        return &record.uiPTBurninMemoryCounter;
    }
    if (name == "pt_dma_cnt") {
        tested = record.rgPTBurninError;
        return &record.uiPTBurninDMACounter;
    }
    if (name == "ft_burnin_cnt") {
        tested = record.rgFTBurninError;
        return &record.uiFTBurninCounter;
    }
    return nullptr;
}

// Formats through a 128-byte buffer, so a formatted piece longer than 127 characters is cut.
void append(std::string &out, const char *format, auto... values) {
    char line[128];
    std::snprintf(line, sizeof(line), format, values...);
    out += line;
}

void status_line(std::string &out, const TestError &item, const unsigned char *bytes) {
    append(out, "\n\t\t%-24s: ", item.szName);
    out += status_text(bytes[item.index]);
}

const char *truth(bool value) {
    return value ? "True" : "False";
}

} // namespace

// Only the INIT, PASS and FAIL bytes have names; any other value, such as 7, reads as Unknown.
const char *status_text(unsigned char status) {
    switch (status) {
    case INIT:
        return "NotTest";
    case PASS:
        return "Pass";
    case FAIL:
        return "Fail";
    default:
        return "Unknown";
    }
}

std::optional<FlagReading> read_flag(const TARN_TEST_FLAG &record, const std::string &name) {
    unsigned char *tested = nullptr;
    // counter_of needs a mutable record, so it gets a copy; counters are looked up before the item
    // tables, so a counter name is never searched for there.
    TARN_TEST_FLAG copy = record;
    if (const uint32_t *counter = counter_of(copy, name, tested)) {
        return FlagReading{true, *counter};
    }
    for (const auto &area : areas_of(record)) {
        if (const TestError *item = find_item(area.items, area.length, name)) {
            return FlagReading{false, area.bytes[item->index]};
        }
    }
    return std::nullopt;
}

SetResult apply_flag(TARN_TEST_FLAG &record, const std::string &name, const std::string &value) {
    // Each character of value sets the FTF byte at its position when it is '0'..'2' and leaves
    // that byte otherwise, for at most 32 characters: "1x2" sets byte 0 to 1 and byte 2 to 2. The
    // result is always Written.
    if (name == "ft_func_error") {
        for (std::size_t i = 0; i < value.size() && i < sizeof(record.rgFTFuncTestError); ++i) {
            if (value[i] >= '0' && value[i] <= '2') {
                record.rgFTFuncTestError[i] = static_cast<unsigned char>(value[i] - '0');
            }
        }
        return SetResult::Written;
    }
    std::optional<long> number = decimal(value);
    unsigned char *tested = nullptr;
    if (uint32_t *counter = counter_of(record, name, tested)) {
        // Counters take 0..0xFFFFFFFF, and a write also marks the owning area tested:
        // pt_dma_cnt=42 sets the DMA counter and rgPTBurninError[0] to 1.
        if (!number || *number < 0 || *number > static_cast<long>(kErasedCounter)) {
            return SetResult::BadValue;
        }
        *counter = static_cast<uint32_t>(*number);
        tested[0] = 1;
        return SetResult::Written;
    }
    auto areas = areas_of(record);
    for (std::size_t a = 0; a < areas.size(); ++a) {
        const TestError *item = find_item(areas[a].items, areas[a].length, name);
        if (item == nullptr) {
            continue;
        }
        if (!number) {
            return SetResult::BadValue;
        }
        // A number outside INIT..FAIL changes nothing but still reports Written, so the caller
        // writes the record back unchanged.
        if (*number < INIT || *number > FAIL) {
            return SetResult::Written;
        }
        bool production = a == 0;
        // Setting PTF_BEGIN on a record whose memory counter is erased first zeroes the whole
        // record. In the other areas byte 0 cannot be set by name, and setting any other item also
        // sets byte 0: FTF_USB=2 sets bytes 4 and 0.
        if (production) {
            if (item->index == 0 && record.uiPTBurninMemoryCounter == kErasedCounter) {
                record = TARN_TEST_FLAG{};
            }
            areas[a].bytes[item->index] = static_cast<unsigned char>(*number);
        } else if (item->index >= 1) {
            areas[a].bytes[item->index] = static_cast<unsigned char>(*number);
            areas[a].bytes[0] = 1;
        }
        return SetResult::Written;
    }
    return SetResult::UnknownName;
}

std::string flag_report(const TARN_TEST_FLAG &record) {
    std::string out;
    // A section lists its items only when byte 0 is exactly 1, so a 2 there prints False. The
    // production section shows its second item as True or False rather than as a status text.
    bool production = record.rgPTFuncTestError[0] == 1;
    append(out, "ZavAzad Test: %s", truth(production));
    if (production) {
        append(out, "\n\t\t%-24s: %s", PTFError[0].szName, "True");
        append(out, "\n\t\t%-24s: %s", PTFError[1].szName,
               truth(record.rgPTFuncTestError[PTFError[1].index] == 1));
    }
    bool preBurnin = record.rgPTBurninError[0] == 1;
    append(out, "\n\nPre Burn-in Test: %s", truth(preBurnin));
    if (preBurnin) {
        append(out, "\n\tMemory Test Counter: %u", record.uiPTBurninMemoryCounter);
        status_line(out, PTBError[1], record.rgPTBurninError);
        append(out, "\n\tDMA Test Counter: %u", record.uiPTBurninDMACounter);
        status_line(out, PTBError[2], record.rgPTBurninError);
        status_line(out, PTBError[3], record.rgPTBurninError);
    }
    bool finalFunctional = record.rgFTFuncTestError[0] == 1;
    append(out, "\n\nFinal Functional Test: %s", truth(finalFunctional));
    if (finalFunctional) {
        for (int i = 1; i < FTFErrorLength; ++i) {
            status_line(out, FTFError[i], record.rgFTFuncTestError);
        }
    }
    bool finalBurnin = record.rgFTBurninError[0] == 1;
    append(out, "\n\nFinal Burn-in Test: %s", truth(finalBurnin));
    if (finalBurnin) {
        append(out, "\n\tBurnin Test Counter: %u", record.uiFTBurninCounter);
        for (int i = 1; i < FTBErrorLength; ++i) {
            status_line(out, FTBError[i], record.rgFTBurninError);
        }
    }
    out += "\n";
    return out;
}

} // namespace hwctrl
