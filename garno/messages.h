// GARNO 4 messages: the texts inside LSV2 blocks, every layout in both
// directions. Outgoing texts are built with these formats, incoming ones read
// with these scans at these positions; nothing else in the family spells a
// field out. A message starts with its node and type, two digits each.
#pragma once
#include <cstddef>
#include <cstdint>

namespace garno {

// Message types.
inline constexpr std::int16_t kTypeReport = 5;  // versions and accounting, by sub-kind
inline constexpr std::int16_t kTypeBon = 7;     // bon record (in and out), credit record (out)
inline constexpr std::int16_t kTypeTableRequest = 13;
inline constexpr std::int16_t kTypeNoBons = 19;
inline constexpr std::int16_t kTypeTableAnswer = 21;

// Sub-kinds of type 05, read with the parameter field after the head.
inline constexpr std::size_t kSubKindAt = 4;
inline constexpr char kScanSubKind[] = "%2d%4d";  // sub-kind, parameter field
inline constexpr std::int16_t kSubVersion = 13;
inline constexpr std::int16_t kSubDepartmentsDay = 42, kSubDepartmentsMonth = 43;
inline constexpr std::int16_t kSubWaitersDay = 44, kSubWaitersMonth = 45;
inline constexpr std::int16_t kSubWaiterDay = 46, kSubWaiterMonth = 47;

// Requests without fields, by the menu entry's par (see tx_anfrage): bon
// query, bon query in the automatic mode, deletion of the extra-storno data,
// version query.
inline constexpr const char* tx_frage[4] = {"0018", "0018", "000657", "0005130001"};
// Reports and deletions for all departments or waiters, by 2 * par + monact
// (see tx_anfrmon).
inline constexpr const char* tx_fragemon[10] = {"000542", "000543", "000544", "000545", "000642",
                                                "000643", "000644", "000645", "000655", "000656"};
// Report and deletion for one waiter, by 2 * par + monact, with the waiter.
inline constexpr const char* tx_kelfrmon[4] = {"000546%04u", "000547%04u", "000646%04u",
                                               "000647%04u"};

// Version: a query is at most this long; anything longer is an answer.
inline constexpr std::size_t kVersionQueryLen = 10;
// This station's answer: version text, node 01, count 01.
inline constexpr char kVersionAnswer[] = "0005130001GARNO-CONTROL V 1.990101";
inline constexpr std::size_t kVersionTextAt = 10, kVersionTextLen = 20;
inline constexpr std::size_t kVersionNodeAt = 30;
inline constexpr char kScanVersionNode[] = "%2d%2d";  // node, count

// Department report: 20 rows of four amounts, then 5 special rows.
inline constexpr std::size_t kDepartments = 20, kSpecialRows = 5;
inline constexpr std::size_t kDeptRowAt = 10, kDeptSpecialAt = 650, kDeptRowLen = 32;
inline constexpr char kScanDeptRow[] = "%8lu%8lu%8lu%8lu";
// Waiter report: records of waiter, "Summ" and "Bedg" to the end of the text.
inline constexpr std::size_t kWaiterRecordAt = 10, kWaiterRecordLen = 19;
inline constexpr char kScanWaiterRecord[] = "%3u%8lu%8lu";
// Report of one waiter: 20 department amounts, then 5 special amounts.
inline constexpr std::size_t kKelAmountAt = 10, kKelSpecialAt = 170, kKelAmountLen = 8;
inline constexpr char kScanAmount[] = "%8lu";

// Bon record: flags, waiter, department, table, quantity, article, amount,
// and (sent only) the send counter.
inline constexpr char kFmtBon[] = "%02d07%08lX%03d%03d%05d%05d%05d%08ld%03u";
inline constexpr std::size_t kBonAt = 4;
inline constexpr char kScanBon[] = "%8lX%3d%3d%5u%5u%5u%8lu";

// Flags word of a bon record.
inline constexpr std::uint32_t kKindMask = 0x7;  // record kind, bits 0 to 2
inline constexpr unsigned kPriceShift = 3;       // "Pr." number - 1, bits 3 and 4
inline constexpr std::uint32_t kPriceMask = 0x3;
inline constexpr std::uint32_t kFollowUp = 1u << 7;
inline constexpr std::uint32_t kStornoBon = 1u << 8;
inline constexpr std::uint32_t kExtraStorno = 1u << 9;
inline constexpr std::uint32_t kHouseBon = 1u << 11;
inline constexpr std::uint32_t kStornoMask = kStornoBon | kExtraStorno;
inline constexpr std::uint32_t kBonFlags = 0x00128003;     // article record of a bon
inline constexpr std::uint32_t kCreditFlags = 0x00010003;  // article record of a credit
// Record kinds.
inline constexpr std::uint32_t kKindEmpty = 0, kKindSideDish = 1, kKindDepartment = 2,
                               kKindArticle = 3, kKindExtArticle = 4, kKindDrink = 5;

// Table request (mode, waiter, table) and table data operation (operation,
// waiter, table), by index 0 and 1.
inline constexpr char kFmtTableRequest[] = "0013%02u%03u%05u";
inline constexpr char kFmtTableOperation[] = "000912%02u%04u%05u";
inline constexpr const char* tx_tischopen[2] = {kFmtTableRequest, kFmtTableOperation};
inline constexpr std::size_t kTableRequestAt = 4;
inline constexpr char kScanTableRequest[] = "%2d%3u%5u";

// Table answer: status, waiter, table, sum.
inline constexpr char kFmtTableAnswer[] = "0021%02d%03u%05u%08lu";
inline constexpr std::size_t kTableAnswerAt = 4;
inline constexpr char kScanTableAnswer[] = "%2d%3u%5u%8lu";

}  // namespace garno
