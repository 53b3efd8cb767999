// What each exchange came to (a block sent or received, a record received
// and answered), handed to a line capture as a note on the port it happened
// on, in the journal's words: a capture opened elsewhere says what the
// station made of its bytes. And the family of records a port speaks, each
// time it changes: nothing on the line tells MIRAX from KAV.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/events.h"

namespace record {

class CaptureNotes : public platform::events::Listener {
 public:
  using Note = std::function<void(int port, std::string_view words)>;
  using Family = std::function<void(int port, std::string_view family)>;

  // Listens from construction to destruction.
  explicit CaptureNotes(Note note, Family family = {});
  ~CaptureNotes() override;
  CaptureNotes(const CaptureNotes&) = delete;
  CaptureNotes& operator=(const CaptureNotes&) = delete;

  void heard(const platform::events::Event& e) override;

 private:
  Note note_;
  Family family_;
  std::string_view noted_[4];  // the family of records last noted on each port
};

}  // namespace record
