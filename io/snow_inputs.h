// The elevation layers of a model fed by the snow routine as the surfaces
// give them (--layers Z1,...,ZN in metres and --reference-elevation Z, the
// elevation of the series' precipitation and temperature), read and checked
// once, and the snow routine's options they make.
#ifndef ORVALIS_IO_SNOW_INPUTS_H
#define ORVALIS_IO_SNOW_INPUTS_H

#include "io/model_codes.h"
#include "io/state_run.h"
#include "orvalis.h"

#include <memory>
#include <string>
#include <vector>

namespace orvalis::io {

// --layers, --reference-elevation, --precipitation-gradient and
// --lapse-rate as given ("" when not given: the routine's defaults for the
// last two).
struct SnowOptions {
    std::string layers;
    std::string reference;
    std::string gradient;
    std::string lapse;
};

// The layers read: the snow routine's options (its defaults beside the
// elevations), shared by the copies of one layout.
class SnowLayout {
public:
    SnowLayout() = default;
    SnowLayout(std::vector<double> elevations, double reference);
    // The layout with the precipitation gradient (m-1) and the lapse rate
    // (degC m-1) in place of the routine's defaults.
    SnowLayout(std::vector<double> elevations, double reference, double gradient, double lapse);
    bool given() const { return parameters_ != nullptr; }
    const orvalis_snow_parameters* parameters() const { return parameters_.get(); }
    int layers() const { return parameters_ ? parameters_->layers : 0; }
    const std::vector<double>& elevations() const;
    double reference() const { return parameters_ ? parameters_->reference_elevation : 0.0; }
    // The inputs of a run over the temperatures T.
    SnowInputs inputs(const double* T, bool packs = false) const { return {T, parameters(), packs}; }

private:
    std::shared_ptr<const std::vector<double>> elevations_;
    std::shared_ptr<const orvalis_snow_parameters> parameters_;
};

// The layout of the snow routine's options a host gave (the catalog's
// reading of its inputs): the same elevations, reference elevation,
// precipitation gradient and lapse rate.
SnowLayout snow_layout_of(const orvalis_snow_parameters& snow);

// Reads the options for model: the layers of a model fed by the snow
// routine (both options required), nothing for another (which refuses
// them). Throws Error naming the option: elevations that are not numbers,
// outside -1000 to 9000 m, more than 100 layers.
SnowLayout read_snow_layout(const ModelInfo& model, const SnowOptions& options);

// Whether a run of model reads a temperature column: a model fed by the
// snow routine, or PE from the temperatures (--pe-oudin).
bool reads_temperature(const ModelInfo& model, bool pe_oudin);

} // namespace orvalis::io

#endif
