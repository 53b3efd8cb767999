// What each exchange came to (a block sent or received, a record received
// and answered), handed to a line capture as a note on the port it happened
// on, in the journal's words: a capture opened elsewhere says what the
// station made of its bytes.
#pragma once
#include <functional>
#include <string_view>

#include "platform/events.h"

namespace record {

class CaptureNotes : public platform::events::Listener {
 public:
  using Note = std::function<void(int port, std::string_view words)>;

  // Listens from construction to destruction.
  explicit CaptureNotes(Note note);
  ~CaptureNotes() override;
  CaptureNotes(const CaptureNotes&) = delete;
  CaptureNotes& operator=(const CaptureNotes&) = delete;

  void heard(const platform::events::Event& e) override;

 private:
  Note note_;
};

}  // namespace record
