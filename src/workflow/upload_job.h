#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/port_choice.h"
#include "protocol/link.h"
#include "protocol/target_info.h"
#include "workflow/view_channel.h"
#include "workflow/worker_thread.h"

// One upload job: the output file, the line and port it reads from, the target's flash
// information and the worker that dumps the flash into the file, talking to the upload panel
// through an UploadView. The panel creates one per "Dump" (always through std::make_shared: the
// worker holds shared ownership, so the panel may drop or replace it while its worker is still
// ending).
//
//   auto upload = std::make_shared<UploadJob>(path, link, port, panelView);
//   upload->StartUpload();          // the panel has reset its controls and disabled "Next"
//   ...
//   upload->Cancel();               // "Cancel": the worker stops at its next cancel check
//   upload->Detach();               // before a new upload replaces it, or when the panel closes
class UploadJob : public std::enable_shared_from_this<UploadJob> {
 public:
  UploadJob(std::string outputPath, std::shared_ptr<Link> link, platform::PortChoice port,
            std::shared_ptr<UploadView> view);
  UploadJob(const UploadJob&) = delete;
  UploadJob& operator=(const UploadJob&) = delete;

  // Starts UploadThread on its own thread. Once per object.
  void StartUpload();
  // Raises the line's cancel flag for the worker's next check; an upload still waiting for its
  // turn on the line ends without starting. Does not wait and does not detach the view: a failure
  // that does not consult the cancel flag still shows its message.
  void Cancel();
  // From now on the worker touches the panel no more.
  void Detach() { view_.Detach(); }
  // Waits for the worker to end (command line and tests; the panel never waits).
  void Wait() { worker_.Join(); }
  // Waits at most limit for the worker to end; true when it has.
  bool WaitWithin(std::chrono::milliseconds limit) { return worker_.JoinWithin(limit); }

  // The worker's procedure: takes its turn on the line, waits 300 ms, runs RunUpload and
  // shows the save step and "Finish" on success, closes the port after a failure (not when
  // cancelled before it started) and clears the cancel flag in every case.
  static void UploadThread(const std::shared_ptr<UploadJob>& upload);
  // The job: probe, flash information, dump, reboot, write the file. True when the file was
  // written, false otherwise (its message shown, unless cancelled).
  bool RunUpload();
  // "Save data ..." and, 1200 ms later, its "Finished".
  void ShowSaveStep();

  // Read these after the worker has ended. The path is emptied when the file could not be
  // opened.
  const std::string& OutputPath() const { return outputPath_; }
  const TargetInfo& FlashInformation() const { return flashInfo_; }

 private:
  // The cancel flag is raised only for a worker that has not yet ended, so a "Cancel" after
  // the end can not stop the next job's probe at once.
  void ClearCancelFlagUnlessCancelled();
  void EndCancelling();
  bool Cancelled();

  std::string outputPath_;
  std::shared_ptr<Link> link_;
  platform::PortChoice port_;
  // The file the writability test made, not the user: a failed upload removes it again rather
  // than leave an empty file that looks like a dump. Empty when the test made none.
  std::string createdOutput_;
  TargetInfo flashInfo_{};
  UploadChannel view_;
  WorkerThread worker_;
  std::mutex cancelMutex_;
  bool cancelled_ = false;
  bool ended_ = false;
};
