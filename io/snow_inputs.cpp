/*
 * Turns the snow options, given as text, into a layout whose elevations and parameters are shared
 * constants, so copies are cheap. read_snow_layout settles whether the model takes snow options at
 * all, then checks counts, ranges and finiteness before the constructor builds the parameters. A
 * host's own parameters enter through snow_layout_of and the same constructor.
 */
#include "io/snow_inputs.h"

#include "catalog/model_table.h"
#include "io/error.h"
#include "io/series_io.h"

#include <cmath>

namespace orvalis::io {

SnowLayout::SnowLayout(std::vector<double> elevations, double reference)
    : elevations_(std::make_shared<const std::vector<double>>(std::move(elevations)))
{
    // Reads the stored vector, since the argument was emptied by the move above.
    parameters_ = std::make_shared<const orvalis_snow_parameters>(snow_layers(*elevations_, reference));
}

SnowLayout::SnowLayout(std::vector<double> elevations, double reference, double gradient, double lapse)
    : elevations_(std::make_shared<const std::vector<double>>(std::move(elevations)))
{
    // Changed as a local copy first, because the shared parameters are const once made.
    orvalis_snow_parameters p = snow_layers(*elevations_, reference);
    p.precipitation_gradient = gradient;
    p.lapse_rate = lapse;
    parameters_ = std::make_shared<const orvalis_snow_parameters>(p);
}

const std::vector<double>& SnowLayout::elevations() const
{
    // Static, so the reference returned for a default layout outlives the call.
    static const std::vector<double> none;
    return elevations_ ? *elevations_ : none;
}

namespace {

void check_elevation(double z, const std::string& option)
{
    // Negated so that NaN, which fails both comparisons, is refused too; the bounds themselves
    // pass.
    if (!(z >= ORVALIS_SNOW_LOWEST_ELEVATION && z <= ORVALIS_SNOW_HIGHEST_ELEVATION))
        throw Error(option + ": an elevation lies between -1000 and 9000 m, got " + format_number(z));
}

} // namespace

SnowLayout read_snow_layout(const ModelInfo& model, const SnowOptions& options)
{
    if (!model.base) {
        // Picks the pair of options the message names: a gradient alone leads to the second pair,
        // layers beside it to the first.
        const bool layers = !options.layers.empty() || !options.reference.empty();
        if (layers || !options.gradient.empty() || !options.lapse.empty())
            throw Error(std::string(layers ? "--layers and --reference-elevation: "
                                           : "--precipitation-gradient and --lapse-rate: ") +
                        model.name
                        + " has no snow routine (its snow-coupled form is " + model.name + "+snow)");
        return {};
    }
    if (options.layers.empty())
        throw Error(std::string(model.name) + ": --layers Z1,...,ZN is required (the mean elevations of the layers, m)");
    if (options.reference.empty())
        throw Error(std::string(model.name)
                    + ": --reference-elevation Z is required (the elevation of the precipitation and temperature, m)");
    // One more than the commas: "200,500,900" has two, so three numbers are expected. The limit is
    // tested before any number is parsed.
    std::size_t count = 1;
    for (char c : options.layers)
        count += c == ',' ? 1 : 0;
    if (count > ORVALIS_SNOW_MAX_LAYERS)
        throw Error("--layers: at most 100 layers, got " + std::to_string(count));
    std::vector<double> z = parse_number_list(options.layers, count, "--layers", "Z1,...,ZN");
    for (double v : z)
        check_elevation(v, "--layers");
    const double reference = parse_number_list(options.reference, 1, "--reference-elevation", "an elevation in m")[0];
    check_elevation(reference, "--reference-elevation");
    orvalis_snow_parameters defaults;
    orvalis_snow_defaults(&defaults);
    // An empty text keeps the routine's default; no range is imposed on other values, only that
    // they are finite.
    const auto finite_or = [](const std::string& text, double value, const char* option, const char* what) {
        if (text.empty()) return value;
        const double v = parse_number_list(text, 1, option, what)[0];
        if (!std::isfinite(v)) throw Error(std::string(option) + ": a finite number expected, got " + text);
        return v;
    };
    const double gradient = finite_or(options.gradient, defaults.precipitation_gradient, "--precipitation-gradient",
                                      "a gradient per metre");
    const double lapse = finite_or(options.lapse, defaults.lapse_rate, "--lapse-rate", "degrees C per metre");
    return SnowLayout(std::move(z), reference, gradient, lapse);
}

bool reads_temperature(const ModelInfo& model, bool pe_oudin)
{
    return model.base != nullptr || pe_oudin;
}

SnowLayout snow_layout_of(const orvalis_snow_parameters& snow)
{
    // The elevations are copied into a vector of the layout's own, and the host's gradient and
    // lapse rate replace the defaults.
    return SnowLayout(std::vector<double>(snow.elevations, snow.elevations + snow.layers), snow.reference_elevation,
                      snow.precipitation_gradient, snow.lapse_rate);
}

} // namespace orvalis::io
