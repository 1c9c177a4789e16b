// The size and value checks of the functions for fitting and judging the
// models (CRITERIA, CALIBRATE, GR4JSTATE, GR2MSTATE), worded with the
// function's name as every surface words them: "CALIBRATE: Wrong size for
// input argument #3: A vector expected.". Inputs are numbered from 0 here,
// from 1 in the messages.
//
// A surface gives:
// - its refusal, Surface::refuse(text): static, [[noreturn]], it raises the
//   surface's own error with the text (and what the surface adds to it);
// - Surface::raise_result_cap: how its user raises the cap on result sizes;
// - its inputs, of any type with count(), scalar() and vector() and the
//   values read in place (values[0] of a 1-by-1 input).
#ifndef ORVALIS_CATALOG_FITTING_CHECKS_H
#define ORVALIS_CATALOG_FITTING_CHECKS_H

#include "catalog/calibration_problem.h"
#include "catalog/model_table.h"
#include "catalog/result_cap.h"
#include "orvalis.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <string>

namespace orvalis {

// A refusal's text, printf-style.
std::string refusal_text(const char* format, std::va_list args);

// The sets a refused name should be in, as the refusals word them:
// {"GR4J", "GR2M"}, the criteria ({"NSE", ...}, those a calibration uses
// when calibrated_only), the flow transforms.
std::string model_set();
std::string criterion_set(bool calibrated_only);
std::string transform_set();

template <class Surface>
class FittingChecks {
public:
    explicit FittingChecks(const char* name) : name_(name) {}

    const char* name() const { return name_; }

    // Sizes.
    template <class Input>
    void scalar(int k, const Input& r) const
    {
        if (!r.scalar()) wrong_size(k, "A 1-by-1 matrix expected.");
    }
    template <class Input>
    void vector(int k, const Input& r) const
    {
        if (!r.vector()) wrong_size(k, "A vector expected.");
    }
    template <class Input>
    void vector_of(int k, const Input& r, std::size_t count) const
    {
        if (!r.vector() || r.count() != count)
            refuse_formatted("%s: Wrong size for input argument #%d: A vector of %zu elements expected.", name_,
                             k + 1, count);
    }
    template <class Input>
    void non_empty(int k, const Input& r) const
    {
        if (r.count() == 0) wrong_size(k, "A non-empty vector expected.");
    }

    // Values: a whole number of steps within [low, high].
    template <class Input>
    int whole_count(int k, const Input& r, int low, int high) const
    {
        const double v = r.values[0];
        if (!(v == std::floor(v) && v >= low && v <= high))
            refuse_formatted("%s: Wrong value for input argument #%d: An integer from %d to %d expected.", name_,
                             k + 1, low, high);
        return static_cast<int>(v);
    }

    // Names, in any case: a model, a criterion (one a calibration uses
    // when calibrated_only), a flow transform.
    const Model& model(int k, const std::string& name) const
    {
        const Model* found = model_named(name);
        if (found == nullptr) not_in_set(k, model_set());
        return *found;
    }
    int criterion_code(int k, const std::string& name, bool calibrated_only) const
    {
        const Criterion* found = criterion_named(name, calibrated_only);
        if (found == nullptr) not_in_set(k, criterion_set(calibrated_only));
        return found->code;
    }
    int transform_code(int k, const std::string& name) const
    {
        const Transform* found = transform_named(name);
        if (found == nullptr) not_in_set(k, transform_set());
        return found->code;
    }

    // A time step the model takes.
    void time_step(int k, const Model& model, double step) const
    {
        if (!accepts_step(model, step)) step_refused(k, model);
    }
    [[noreturn]] void step_refused(int k, const Model& model) const { wrong_value(k, model.expected_step); }

    // CALIBRATE: the warm-up of a series of n steps given none (the series,
    // inputs #3 to #5, longer than a year), the fill fractions (input #9).
    int default_warmup(double step, int n) const
    {
        const double steps = first_year_steps(step);
        if (!(steps < n))
            refuse_formatted("%s: Wrong size for input arguments #3 to #5: More than %.0f steps expected "
                             "(the default warm-up of one year), or give the warm-up as input argument #6.",
                             name_, steps);
        return static_cast<int>(steps);
    }
    void fill_fractions(const double fill[2]) const
    {
        if (std::isnan(fill[0]) || std::isnan(fill[1])) wrong_value(8, "Fill fractions that are numbers expected.");
    }

    // GR4JSTATE and GR2MSTATE: the state a run starts from (input #5, 2
    // fill fractions or a whole state), the status of that state and of the
    // run (the step, input #1; the parameters, input #2).
    template <class Input>
    void start_state(const Model& model, const Input& start) const
    {
        const std::size_t length = static_cast<std::size_t>(model.state_length);
        if (!start.vector() || (start.count() != 2 && start.count() != length))
            refuse_formatted("%s: Wrong size for input argument #5: A vector of 2 or %d elements expected.", name_,
                             model.state_length);
    }
    void start_status(int status) const
    {
        if (status == ORVALIS_E_PARAMS) parameters_refused();
        if (status == ORVALIS_E_STATE) wrong_value(4, "Fill fractions that are numbers expected.");
        if (status != ORVALIS_OK) internal_error(status);
    }
    void state_run_status(const Model& model, int status) const
    {
        switch (status) {
        case ORVALIS_OK: return;
        case ORVALIS_E_STEP: step_refused(0, model);
        case ORVALIS_E_PARAMS: parameters_refused();
        case ORVALIS_E_STATE: wrong_value(4, "A state within the domain of its layout expected.");
        default: internal_error(status);
        }
    }

    // A result of rows by cols values whose size input k (0-based) sets,
    // within the cap on result sizes; Surface::raise_result_cap says how
    // the surface's user raises it.
    void result_within_cap(int k, std::size_t rows, std::size_t cols) const
    {
        const long long r = static_cast<long long>(rows), c = static_cast<long long>(cols);
        if (!within_result_cap(r, c))
            Surface::refuse(over_cap_refusal(name_, k + 1, "a result", r, c, Surface::raise_result_cap));
    }

    // A status no input explains.
    [[noreturn]] void internal_error(int status) const
    {
        refuse_formatted("%s: Internal error: %s.", name_, orvalis_status_message(status));
    }

private:
    [[noreturn]] void wrong_size(int k, const char* expected) const
    {
        refuse_formatted("%s: Wrong size for input argument #%d: %s", name_, k + 1, expected);
    }
    [[noreturn]] void wrong_value(int k, const char* expected) const
    {
        refuse_formatted("%s: Wrong value for input argument #%d: %s", name_, k + 1, expected);
    }
    [[noreturn]] void not_in_set(int k, const std::string& set) const
    {
        refuse_formatted("%s: Wrong value for input argument #%d: Must be in the set %s.", name_, k + 1,
                         set.c_str());
    }
    [[noreturn]] void parameters_refused() const { wrong_value(1, "Finite values expected."); }

    [[noreturn]] __attribute__((format(printf, 2, 3))) void refuse_formatted(const char* format, ...) const
    {
        std::va_list args;
        va_start(args, format);
        const std::string text = refusal_text(format, args);
        va_end(args);
        Surface::refuse(text);
    }

    const char* name_;
};

} // namespace orvalis

#endif
