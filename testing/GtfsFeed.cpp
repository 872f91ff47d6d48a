/*
 * Builds small and large GTFS feeds as maps of file name to text and writes them to disk as a
 * folder or a zip archive. Small pairs a hand-made feed full of awkward input with the two
 * expected texts below it, while Many generates a regular feed of any size. WriteFolder and
 * WriteZip take a whole feed; WriteStoredZip takes a plain list of entries and lays out the
 * archive bytes itself with Crc32, Put16 and Put32.
 */
#include "testing/GtfsFeed.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <zip.h>

namespace gtfsfeed {

// kSmallRouteFile and kSmallRouteTable are the expected result of these rows, so a change here
// usually needs one there. For instance, the padded " Tân Định " is expected trimmed, the nameless
// S6 appears under its id, and the hyphen inside "Chợ Lớn - A" becomes a dash because " - "
// separates stops in the route file.
Feed Small() {
    Feed feed;
    feed["agency.txt"] = "agency_id,agency_name,agency_url,agency_timezone\n"
                         "A,Buýt,https://example.org,Asia/Ho_Chi_Minh\n";
    // Order mark, CR LF, a quoted long name with a comma, a hyphen and doubled quotes.
    feed["routes.txt"] = "\xEF\xBB\xBFroute_id,agency_id,route_short_name,route_long_name,"
                         "route_type\r\n"
                         "R10,A,10,\"Chợ Lớn - Bến Thành, via \"\"Trần Hưng Đạo\"\"\",3\r\n"
                         "RX,A,X2,Express,3\r\n"
                         "RA,A,A1,Sân bay,3\r\n"
                         "R05,A,05,Five,3\r\n"
                         "RN,A,9,No trips,3\r\n";
    // S1 is decomposed (NFD), S1b the same name precomposed: one stop. S4 holds a tab and a
    // comma inside quotes; S6 has no name.
    feed["stops.txt"] = "stop_id,stop_name,stop_lat,stop_lon\n"
                        "S1,Be\xCC\x82\xCC\x81n Tha\xCC\x80nh,10.77,106.69\n"
                        "S1b,Bến Thành,10.77,106.70\n"
                        "S2,\"Chợ Lớn - A\",10.75,106.65\n"
                        "S3, Tân Định ,10.79,106.69\n"
                        "S4,\"Nhà\tThờ, Đức Bà\",10.78,106.70\n"
                        "S5,Q.1,10.78,106.70\n"
                        "S6,,10.70,106.60\n";
    // T1 runs the return way and is listed before the outbound trips, yet outbound is expected
    // first. X2's trips leave direction_id empty, T8 and T9 call at the same two stops and give
    // one expected line, and RN has no trip, so neither expected text holds it.
    feed["trips.txt"] = "route_id,service_id,trip_id,direction_id\n"
                        "R10,D,T1,1\n"
                        "R10,D,T2,0\n"
                        "R10,D,T3,0\n"
                        "R10,D,T4,0\n"
                        "RX,D,T5,\n"
                        "RX,D,T6,\n"
                        "RA,D,T7,1\n"
                        "R05,D,T8,0\n"
                        "R05,D,T9,0\n";
    // Trips interleaved and out of stop_sequence order. Route 10 outbound: T2 and T4 (which
    // calls at both platforms of Bến Thành) run the full pattern, T3 a short one.
    feed["stop_times.txt"] = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                             "T1,08:30:00,08:30:00,S1,40\n"
                             "T1,08:20:00,08:20:00,S2,30\n"
                             "T1,08:10:00,08:10:00,S3,20\n"
                             "T1,08:00:00,08:00:00,S4,10\n"
                             "T2,07:00:00,07:00:00,S1,1\n"
                             "T5,07:00:00,07:00:00,S5,1\n"
                             "T2,07:10:00,07:10:00,S2,2\n"
                             "T2,07:20:00,07:20:00,S3,3\n"
                             "T5,07:10:00,07:10:00,S6,2\n"
                             "T2,07:30:00,07:30:00,S4,4\n"
                             "T3,09:00:00,09:00:00,S1,1\n"
                             "T3,09:10:00,09:10:00,S2,2\n"
                             "T3,09:20:00,09:20:00,S4,3\n"
                             "T4,10:00:00,10:00:00,S1b,1\n"
                             "T4,10:01:00,10:01:00,S1,2\n"
                             "T4,10:10:00,10:10:00,S2,3\n"
                             "T4,10:20:00,10:20:00,S3,4\n"
                             "T4,10:30:00,10:30:00,S4,5\n"
                             "T6,07:00:00,07:00:00,S6,1\n"
                             "T6,07:10:00,07:10:00,S5,2\n"
                             "T7,07:00:00,07:00:00,S3,1\n"
                             "T7,07:10:00,07:10:00,S5,2\n"
                             "T8,07:00:00,07:00:00,S1,1\n"
                             "T8,07:10:00,07:10:00,S2,2\n"
                             "T9,08:00:00,08:00:00,S1,1\n"
                             "T9,08:10:00,08:10:00,S2,2\n";
    return feed;
}

// Route 5 ("05"), route 10 outbound then return, then A1 and X2 numbered after 10 in name
// order. X2's two trips tie; the one run first gives its line.
const char* const kSmallRouteFile = "5\tBến Thành - Chợ Lớn – A\n"
                                    "10\tBến Thành - Chợ Lớn – A - Tân Định - Nhà Thờ, Đức Bà\n"
                                    "10\tNhà Thờ, Đức Bà - Tân Định - Chợ Lớn – A - Bến Thành\n"
                                    "11\tTân Định - Q.1\n"
                                    "12\tQ.1 - S6\n";

// The number and the short name can differ: "05" is kept as written beside number 5, and A1 and X2
// take 11 and 12. The doubled quotes of the CSV come out single.
const char* const kSmallRouteTable = "number\tshort_name\tlong_name\n"
                                     "5\t05\tFive\n"
                                     "10\t10\tChợ Lớn - Bến Thành, via \"Trần Hưng Đạo\"\n"
                                     "11\tA1\tSân bay\n"
                                     "12\tX2\tExpress\n";

Feed Many(std::size_t routes, std::size_t stopsPerTrip) {
    Feed feed;
    // These references stay valid while further files are added, because inserting into a std::map
    // does not move its elements.
    std::string& routeRows = feed["routes.txt"] = "route_id,route_short_name,route_long_name\n";
    std::string& stopRows = feed["stops.txt"] = "stop_id,stop_name\n";
    std::string& tripRows = feed["trips.txt"] = "route_id,trip_id,direction_id\n";
    std::string& timeRows = feed["stop_times.txt"] = "trip_id,stop_id,stop_sequence\n";
    for (std::size_t r = 1; r <= routes; ++r) {
        const std::string route = std::to_string(r);
        routeRows += "R" + route + "," + route + ",Route " + route + "\n";
        // Stop ids and names carry the route number, so no two routes share a stop. Many(2, 3)
        // gives 6 stops, 4 trips and 12 stop times.
        for (std::size_t s = 1; s <= stopsPerTrip; ++s) {
            stopRows += "S" + route + "_" + std::to_string(s) + ",Trạm " + std::to_string(s) +
                        " đường Nguyễn Thị Minh Khai tuyến " + route + "\n";
        }
        for (int direction = 0; direction < 2; ++direction) {
            const std::string trip = "T" + route + "_" + std::to_string(direction);
            tripRows += "R" + route + "," + trip + "," + std::to_string(direction) + "\n";
            for (std::size_t s = 1; s <= stopsPerTrip; ++s) {
                // Direction 1 runs the same stops backwards: with 3 stops, s = 1, 2, 3 gives 3, 2,
                // 1. As s never exceeds stopsPerTrip, the unsigned subtraction cannot wrap.
                const std::size_t stop = direction == 0 ? s : stopsPerTrip + 1 - s;
                timeRows += trip + ",S" + route + "_" + std::to_string(stop) + "," +
                            std::to_string(s) + "\n";
            }
        }
    }
    return feed;
}

// Files of the same name are replaced, others already in the folder stay. Binary mode keeps the CR
// LF and LF line ends as the feed has them.
void WriteFolder(const std::filesystem::path& folder, const Feed& feed) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : feed) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
}

// An existing archive is replaced. `prefix` is put straight before each name, so a folder must
// bring its own slash: "folder/" gives "folder/stops.txt".
void WriteZip(const std::filesystem::path& zipPath, const Feed& feed, const std::string& prefix) {
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create " + zipPath.string());
    }
    // libzip reads the buffers when the archive is closed: they live in `feed` until then.
    for (const auto& [name, bytes] : feed) {
        // The final 0 tells libzip not to free the buffer, which belongs to the string in `feed`.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr ||
            zip_file_add(archive, (prefix + name).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only once zip_file_add succeeds, so a failed add leaves it
            // to be freed here; a null source is accepted. zip_discard then drops the archive
            // without writing it.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name + " to " + zipPath.string());
        }
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be released.
        zip_discard(archive);
        throw std::runtime_error("cannot write " + zipPath.string());
    }
}

namespace {

// The CRC-32 that zip uses, computed bit by bit without a table; empty input gives 0.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Without the cast a negative char would be sign-extended and flip the upper 24 bits too.
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            // 0u - 1u is all ones and 0u - 0u is zero, so the polynomial is applied only when the
            // bit shifted out is 1.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Low byte first, as zip requires: 0x1234 is written as 34 12. Bits above the 16th are dropped.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

// Local headers and data go to `out` while the matching central records gather in `directory`,
// which is appended once all entries are placed. Taking a list, not a Feed, keeps repeated names
// and their order. The fields allow at most 65535 entries and 32-bit sizes and offsets. An empty
// list gives just the end record.
void WriteStoredZip(const std::filesystem::path& zip,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    std::string directory;
    for (const auto& [name, bytes] : entries) {
        // Taken before the header is appended, since the central record must point at the header's
        // first byte. A first entry "a.txt" of 3 bytes takes 30 + 5 + 3 = 38 bytes, so the second
        // starts at offset 38.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(bytes);
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const auto nameSize = static_cast<std::uint32_t>(name.size());
        // Local header: version 10, no flags, stored, no time, CRC, sizes, name.
        Put32(out, 0x04034b50);
        Put16(out, 10);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, crc);
        // Compressed and uncompressed size, equal because the data is stored as it is.
        Put32(out, size);
        Put32(out, size);
        Put16(out, nameSize);
        Put16(out, 0);
        out += name;
        out += bytes;
        // Its central directory record.
        Put32(directory, 0x02014b50);
        Put16(directory, 10);
        Put16(directory, 10);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, nameSize);
        // No extra field, no comment, disk 0 and no attributes; the name must follow directly
        // after the offset.
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, as the end record gives the place where it
    // starts.
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    // End record: two disk numbers, the entry count for this disk and in total, the directory's
    // size and offset, and a comment length of 0. Readers find the directory through it, so it
    // comes last.
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, directoryAt);
    Put16(out, 0);
    std::ofstream(zip, std::ios::binary) << out;
}

} // namespace gtfsfeed
