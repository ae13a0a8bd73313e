#pragma once

#include "batch/BatchOptions.h"

#include <exception>
#include <functional>

class PlanScreenDriver;

// Works an opened, activated plan screen the way a user would, with real input events sent
// to the controls its driver names, in the order of the batch command line: branch, date,
// company types, profiles, services, companies, periodicity, report, and finally the action
// button. A message that a step brings up does not stop the steps, as a user closes the box
// and goes on; only the action's outcome counts.
//
// A company code absent from the company list or an unknown report name is a HostError: the
// batch cannot do what it was asked.
class BatchRunner
{
public:
    BatchRunner(const PlanScreenDriver& screen, const BatchOptions& options);

    // Asked between the stages of the steps: true ends them (the failure was already
    // reported).
    void setAbortCheck(std::function<bool()> check) { m_abort = std::move(check); }

    // Every step but the action.
    void prepare();
    // Presses the action button; returns the failure that ended the action (null when it
    // completed). The failure has already been reported by the host's handler.
    std::exception_ptr pressAction();

    // Called by the batch's failure handler for every failure that reaches the host.
    void noteFailure(std::exception_ptr failure);

private:
    void armCancel();
    void armRunCapture();
    void checkAbort() const;

    const PlanScreenDriver& m_screen;
    BatchOptions m_options;
    std::function<bool()> m_abort;
    bool m_inAction = false;
    std::exception_ptr m_actionFailure;
};
