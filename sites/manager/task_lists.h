// The site manager's scheduled and batch task lists. The site manager owns one of each; the
// tasks and their running belong to the batch and schedule operations.
#pragma once

namespace sites {

class TScheduledTaskList {
 public:
  virtual ~TScheduledTaskList() = default;
};

class TBatchTaskList {
 public:
  virtual ~TBatchTaskList() = default;
};

}  // namespace sites
