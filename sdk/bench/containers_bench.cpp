// The SDK containers against the standard library on the same work, 10,000 items each. Each
// benchmark X has its baseline X_Baseline, which the benchmark entry pairs into a ratio.
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarnsdk/szlist.h"

namespace {

constexpr int kItems = 10000;

// The offset 100000 gives every text the same length, from "item-100000" to "item-109999".
std::vector<std::string> numbered(const char *prefix) {
    std::vector<std::string> texts;
    texts.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        texts.push_back(prefix + std::to_string(100000 + i));
    }
    return texts;
}

// Each iteration builds a fresh list and frees it, so every timing covers 10,000 pushes starting
// from empty, including the growth from the initial size 512.
void BM_SzListPush(benchmark::State &state) {
    const std::vector<std::string> texts = numbered("item-");
    for (auto _ : state) {
        PTLIBSZLIST list = TLIBCSzListAlloc(512);
        for (const std::string &text : texts) {
            TLIBCSzListPush(&list, text.c_str());
        }
        // Reading the item count keeps the pushes from being optimized away.
        benchmark::DoNotOptimize(list->nItem);
        TLIBCSzListFree(list);
    }
    // Reports throughput as items per second, 10,000 per iteration.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SzListPush)->Unit(benchmark::kMicrosecond);

// The vector starts empty without reserve in each iteration, matching the growth the list goes
// through.
void BM_SzListPush_Baseline(benchmark::State &state) {
    const std::vector<std::string> texts = numbered("item-");
    for (auto _ : state) {
        std::vector<std::string> vector;
        for (const std::string &text : texts) {
            vector.push_back(text);
        }
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SzListPush_Baseline)->Unit(benchmark::kMicrosecond);

// Each iteration inserts all 10,000 pairs into a fresh table, then looks every key up again.
void BM_SzHashSetGet(benchmark::State &state) {
    const std::vector<std::string> keys = numbered("key-");
    const std::vector<std::string> values = numbered("value-");
    for (auto _ : state) {
        PTLIBSZHASH hash = TLIBCSzHashAlloc(512);
        for (int i = 0; i < kItems; ++i) {
            TLIBCSzHashSetValue(&hash, keys[i].c_str(), values[i].c_str());
        }
        size_t found = 0;
        for (const std::string &key : keys) {
            // Summing the hits gives the lookups a result the optimizer must keep; with all keys
            // present it reaches 10,000.
            found += TLIBCSzHashGetValue(hash, key.c_str()) != nullptr;
        }
        benchmark::DoNotOptimize(found);
        TLIBCSzHashFree(hash);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SzHashSetGet)->Unit(benchmark::kMicrosecond);

// The same insert-then-look-up work on a fresh unordered_map per iteration.
void BM_SzHashSetGet_Baseline(benchmark::State &state) {
    const std::vector<std::string> keys = numbered("key-");
    const std::vector<std::string> values = numbered("value-");
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> map;
        for (int i = 0; i < kItems; ++i) {
            map[keys[i]] = values[i];
        }
        size_t found = 0;
        for (const std::string &key : keys) {
            found += map.find(key) != map.end();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SzHashSetGet_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
