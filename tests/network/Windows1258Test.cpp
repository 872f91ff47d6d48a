// Single-byte route files: every byte from 0x80 to 0xFF that is not part of a UTF-8 sequence is
// read as Windows-1258 says, as ICU's converter for that code page decodes it; where the code
// page defines nothing, as the code point of the byte's value.
#include "base/StringOps.h"
#include "network/TextFile.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <vector>

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

TEST(Windows1258, EveryHighByteAsIcuDecodesIt) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter(
        ucnv_open("windows-1258", &status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // Stop at a byte the code page leaves undefined instead of substituting a character.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    // One line per byte, the byte between two letters so that it cannot start a UTF-8 sequence.
    std::string bytes;
    std::vector<CString> expected;
    for (int value = 0x80; value <= 0xFF; ++value) {
        const char byte = static_cast<char>(value);
        UChar decoded[4] = {};
        status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        const int32_t units = ucnv_toUChars(converter.get(), decoded, 4, &byte, 1, &status);
        char16_t unit = static_cast<char16_t>(value); // where the code page defines nothing
        if (U_SUCCESS(status)) {
            ASSERT_EQ(units, 1) << "byte " << value;
            unit = decoded[0];
        }
        bytes += std::string("A") + byte + "Z\n";
        expected.push_back(CString{u'A', unit, u'Z'});
    }

    testsupport::TempDir dir;
    TextFile file;
    ASSERT_TRUE(file.Open(text::FromNativeBytes(dir.Write("high.txt", bytes))));
    CString line;
    for (int value = 0x80; value <= 0xFF; ++value) {
        ASSERT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, expected[static_cast<std::size_t>(value - 0x80)]) << "byte " << value;
    }
    EXPECT_FALSE(file.ReadLine(line));
}

} // namespace
