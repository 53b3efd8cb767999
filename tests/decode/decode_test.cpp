// A capture decoded whole: the journal's lines with the station's own
// message lines after what brought them, its decoders' state carried from
// one message to the next as on the line.
#include "decode/decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace decode {
namespace {

std::string decoded(const std::string& capture, std::string_view family, std::string* error) {
  fdtest::TempDir tmp;
  const std::string path = tmp.path() + "/capture.txt";
  std::ofstream(path) << capture;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  const bool ok =
      decode::decode({path, std::string(family), record::Format::kText, "9.9"}, out, *error);
  std::fclose(out);
  std::string got(text, size);
  std::free(text);
  return ok ? got : "";
}

TEST(Decode, MessagesFollowTheirRecordsWithTheStateCarried) {
  // MIRAX bon records; the second's table does not scan (a letter of the
  // record's own), so the station keeps the table, article and quantity of
  // the first.
  const std::string capture =
      "# line capture\n"
      "# COM3 family MIRAX\n"
      "      100 COM3 TX 45  |E|\n"
      "      110 COM3 RX 30 30 31 30 30 35 30 31 32 33 30 30 32 30  |00100501230020|\n"
      "      120 COM3 TX 52  |R|\n"
      "      200 COM3 TX 45  |E|\n"
      "      210 COM3 RX 30 30 32 59 30 30 30 30 30 30 30 30 30 30  |002Y0000000000|\n"
      "      220 COM3 TX 52  |R|\n";
  std::string error;
  const std::string got = decoded(capture, "", &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(
      got,
      "# pruefplatz 9.9 decode of " + got.substr(27, got.find(';') - 27) +
          "; ms of the capture, port, event, what it was\n"
          "     100  COM3  record-sent      \"E\" -> answered with a record: poll\n"
          "     110  COM3  record-received  \"00100501230020\" -> answered R: bon record: "
          "waiter 1, table 5, 2 x PLU 123\n"
          "     110  COM3  message          MIRAX: Bon    Kel.  1, Tisch   5, Plu  123, Stk   2\n"
          "     120  COM3  record-sent      \"R\" -> answer: acknowledgement\n"
          "     200  COM3  record-sent      \"E\" -> answered with a record: poll\n"
          "     210  COM3  record-received  \"002Y0000000000\" -> answered R: bon record: "
          "waiter 2, table 0, 0 x PLU 0\n"
          "     210  COM3  message          MIRAX: Bon    Kel.  2, Tisch   5, Plu  123, Stk   2\n"
          "     220  COM3  record-sent      \"R\" -> answer: acknowledgement\n"
          "     220  -     end              end of the capture; 2 x record-received 0 "
          "answered R\n");
}

TEST(Decode, AFileThatIsNoCaptureIsRefusedWithItsLine) {
  std::string error;
  EXPECT_EQ(decoded("# line capture\n      1 COM2 TX 05  |.|\nKell  1\n", "", &error), "");
  EXPECT_EQ(error, "line 3 is not a run of a capture: 'Kell  1'");
}

}  // namespace
}  // namespace decode
