#include "record/capture_notes.h"

#include "record/journal.h"
#include "serial/link.h"
#include "station/family.h"

namespace record {

using platform::events::Kind;

CaptureNotes::CaptureNotes(Note note, Family family)
    : note_(std::move(note)), family_(std::move(family)) {
  platform::events::listen(this);
}

CaptureNotes::~CaptureNotes() { platform::events::unlisten(this); }

void CaptureNotes::heard(const platform::events::Event& e) {
  const bool on_port = e.port >= 1 && e.port <= 4;
  if (on_port && family_) {
    std::string_view& noted = noted_[e.port - 1];
    if (e.kind == Kind::kRecordSent || e.kind == Kind::kRecordReceived) {
      // A record sent is told before its bytes: the note comes first.
      const station::Family* f = station::protokoll_family(serial::protokoll);
      if (f && f->name != noted) family_(e.port, noted = f->name);
    } else if (e.kind == Kind::kLsv2Sent || e.kind == Kind::kLsv2Received) {
      noted = {};  // blocks between: the family is noted again at its next record
    }
  }
  // Only the ends of exchanges, told once their last byte has passed: a
  // record sent is told before its bytes, a message line follows from the
  // bytes and says nothing of the line.
  switch (e.kind) {
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received:
    case Kind::kRecordReceived:
      if (on_port) note_(e.port, event_words(e, message_meaning(e)));
      break;
    case Kind::kMessage:
    case Kind::kRecordSent:
    case Kind::kPort:
    case Kind::kLine:
    case Kind::kFault:
    case Kind::kModem:
    case Kind::kWaiting:
      break;
  }
}

}  // namespace record
