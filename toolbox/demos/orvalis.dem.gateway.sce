// Demos of the ORVALIS toolbox, for Scilab's demo browser.
function subdemolist = orvalis_demos()
    demopath = get_absolute_file_path("orvalis.dem.gateway.sce");
    subdemolist = ["GR4J daily simulation on synthetic data", "GR4J.dem.sce"
                   "All functions: generated rain, PE, GR4J, routing, GR2M, gaps, forecasts", "chain.dem.sce"
                   "GR4J calibration, validation from the run state, efficiency criteria", "calibration.dem.sce"
                   "Rainfall-runoff on the example series: GR4J and GR2M, hydrograph, flow duration, scatter", "rainfall_runoff.dem.sce"
                   "Evapotranspiration from a daily temperature series (monthly regime, ETP)", "evapotranspiration.dem.sce"
                   "Rain generator: table from the example rainfall, twenty generated years", "rain_generator.dem.sce"
                   "Series utilities: dates, gap filling, monthly totals, row statistics, forecasts", "series_utilities.dem.sce"
                   "Snow on a mountain catchment: GR4J fed by the snow routine on five elevation layers", "snow.dem.sce"];
    subdemolist(:, 2) = demopath + subdemolist(:, 2);
endfunction

subdemolist = orvalis_demos();
clear orvalis_demos;
