/*
 * Adds each finished request to a row of atomic counters and turns those counters into Prometheus
 * text. Record picks the row by label and the cells by status and duration, while Render may load
 * the same cells at the same time, without a lock. A scrape is therefore no single snapshot: a
 * request half recorded can show in one series and not yet in another.
 */
#include "server/Metrics.h"

#include <algorithm>
#include <cstdio>

namespace server {

// Falls back to the last entry, so "other" must stay last in kLabels: "trip" gives 6, an unknown
// label gives 15.
std::size_t Metrics::LabelIndex(std::string_view label) {
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        if (kLabels[i] == label) {
            return i;
        }
    }
    return kLabels.size() - 1;
}

std::size_t Metrics::StatusIndex(int status) {
    // Stops before the last entry, the 0 that stands for other statuses: 404 gives index 2, 418
    // runs out of the loop and gives 10.
    for (std::size_t i = 0; i + 1 < kStatuses.size(); ++i) {
        if (kStatuses[i] == status) {
            return i;
        }
    }
    return kStatuses.size() - 1;
}

void Metrics::Record(std::string_view label, int status, std::chrono::microseconds elapsed) {
    PerLabel& per = m_labels[LabelIndex(label)];
    per.byStatus[StatusIndex(status)].fetch_add(1, std::memory_order_relaxed);
    // A negative duration counts as 0; cast to unsigned as it is, it would turn huge and land in
    // the last bucket.
    const auto micros = static_cast<std::uint64_t>(std::max<long long>(0, elapsed.count()));
    std::size_t bucket = 0;
    // A bound belongs to its own bucket, as `le` means less or equal: 250 stops at index 2, 251
    // goes on to index 3. Above 5000000 the index reaches 14, the extra cell for +Inf.
    while (bucket < kBucketsMicros.size() && micros > kBucketsMicros[bucket]) {
        ++bucket;
    }
    per.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    per.sumMicros.fetch_add(micros, std::memory_order_relaxed);
    per.count.fetch_add(1, std::memory_order_relaxed);
}

namespace {

std::string Seconds(std::uint64_t micros) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(micros) / 1e6);
    return text;
}

} // namespace

std::string Metrics::Render(const std::vector<Gauge>& gauges) const {
    std::string out;
    out += "# HELP nalvo_http_requests_total Requests answered, by endpoint and status.\n";
    out += "# TYPE nalvo_http_requests_total counter\n";
    for (std::size_t l = 0; l < kLabels.size(); ++l) {
        for (std::size_t s = 0; s < kStatuses.size(); ++s) {
            const std::uint64_t n = m_labels[l].byStatus[s].load(std::memory_order_relaxed);
            if (n == 0) {
                continue;
            }
            const std::string status = kStatuses[s] == 0 ? "other" : std::to_string(kStatuses[s]);
            out += "nalvo_http_requests_total{endpoint=\"" + std::string(kLabels[l]) +
                   "\",status=\"" + status + "\"} " + std::to_string(n) + "\n";
        }
    }
    out += "# HELP nalvo_http_request_duration_seconds From the request read to the answer "
           "written.\n";
    out += "# TYPE nalvo_http_request_duration_seconds histogram\n";
    for (std::size_t l = 0; l < kLabels.size(); ++l) {
        const PerLabel& per = m_labels[l];
        const std::uint64_t count = per.count.load(std::memory_order_relaxed);
        if (count == 0) {
            continue;
        }
        const std::string name(kLabels[l]);
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b <= kBucketsMicros.size(); ++b) {
            // Record counts a request in one bucket only, but the format wants running totals:
            // cells 2, 0, 3 are written as 2, 2, 5.
            cumulative += per.buckets[b].load(std::memory_order_relaxed);
            const std::string le =
                b < kBucketsMicros.size() ? Seconds(kBucketsMicros[b]) : std::string("+Inf");
            out.append("nalvo_http_request_duration_seconds_bucket{endpoint=\"")
                .append(name)
                .append("\",le=\"")
                .append(le)
                .append("\"} ")
                .append(std::to_string(cumulative))
                .append("\n");
        }
        out += "nalvo_http_request_duration_seconds_sum{endpoint=\"" + name + "\"} " +
               Seconds(per.sumMicros.load(std::memory_order_relaxed)) + "\n";
        // The count is the sum of the buckets, so that it equals the +Inf bucket even while
        // requests are being recorded.
        out += "nalvo_http_request_duration_seconds_count{endpoint=\"" + name + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    for (const Gauge& gauge : gauges) {
        char value[64];
        // 17 significant digits read back as the same double, and a whole number such as 1024
        // prints without a fraction.
        std::snprintf(value, sizeof value, "%.17g", gauge.value);
        out += "# HELP " + gauge.name + " " + gauge.help + "\n";
        out += "# TYPE " + gauge.name + (gauge.counter ? " counter\n" : " gauge\n");
        out += gauge.name + " " + value + "\n";
    }
    return out;
}

} // namespace server
