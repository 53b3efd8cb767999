#include "record/capture_notes.h"

#include "record/journal.h"

namespace record {

using platform::events::Kind;

CaptureNotes::CaptureNotes(Note note) : note_(std::move(note)) { platform::events::listen(this); }

CaptureNotes::~CaptureNotes() { platform::events::unlisten(this); }

void CaptureNotes::heard(const platform::events::Event& e) {
  // Only the ends of exchanges, told once their last byte has passed: a
  // record sent is told before its bytes, a message line follows from the
  // bytes and says nothing of the line.
  switch (e.kind) {
    case Kind::kLsv2Sent:
    case Kind::kLsv2Received:
    case Kind::kRecordReceived:
      if (e.port >= 1 && e.port <= 4) note_(e.port, event_words(e));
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
