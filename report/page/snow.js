// The snow panel of the report page of a model fed by the snow routine:
// the layers' mean snowpack in bold and each layer's pack thin, from the
// lowest layer (light) to the highest (dark), on the rows and time axis of
// the hydrograph, the warm-up shaded. Runs after the page's own script,
// whose charts it joins.
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("report-data").textContent);
  var s = data.snow;
  var element = document.getElementById("snow");
  if (!s || !element) return;
  var t = data.hydrograph.t;
  var stepSeconds = data.stepHours * 3600;
  var first = t[0], last = t[t.length - 1];
  if (last <= first) last = first + stepSeconds;
  var warmup = data.hydrograph.warmup;
  var shade = (window.orvalisColours && window.orvalisColours.warmup) || "rgba(120, 120, 120, 0.13)";
  function number(v, digits) {
    return v == null || !isFinite(v) ? "-" : v.toFixed(digits);
  }
  function width() {
    return Math.max(320, Math.floor(element.clientWidth));
  }
  var dayFormat = uPlot.fmtDate("{YYYY}-{MM}-{DD}");
  var minuteFormat = uPlot.fmtDate("{YYYY}-{MM}-{DD} {HH}:{mm}");
  function dateText(seconds) {
    var d = uPlot.tzDate(new Date(seconds * 1e3), "Etc/UTC");
    return data.stepHours >= 24 && d.getHours() === 0 && d.getMinutes() === 0 ? dayFormat(d) : minuteFormat(d);
  }
  var series = [
    { label: "date", value: function (u, v) { return v == null ? "-" : dateText(v); } },
    { label: "mean pack", stroke: "#1f3a93", width: 2, points: { show: false },
      value: function (u, v) { return number(v, 1); } }
  ];
  var count = s.layers.length;
  s.layers.forEach(function (pack, k) {
    var light = count > 1 ? 75 - Math.round(45 * k / (count - 1)) : 55;
    series.push({ label: number(s.elevations[k], 0) + " m", stroke: "hsl(210, 60%, " + light + "%)", width: 1,
                  points: { show: false }, value: function (u, v) { return number(v, 1); } });
  });
  var opts = {
    width: width(),
    height: 260,
    tzDate: function (ts) { return uPlot.tzDate(new Date(ts * 1e3), "Etc/UTC"); },
    cursor: { drag: { x: true, y: false }, points: { size: 6 } },
    scales: { x: { time: true, min: first, max: last },
              y: { range: function (u, min, max) { return [0, max > 0 ? max * 1.1 : 1]; } } },
    series: series,
    axes: [{}, { label: "snowpack (" + data.unit + ")", size: 60 }],
    hooks: {
      drawClear: [function (u) {
        if (!warmup) return;
        var left = Math.max(u.valToPos(warmup[0], "x", true), u.bbox.left);
        var right = Math.min(u.valToPos(warmup[1] + stepSeconds, "x", true), u.bbox.left + u.bbox.width);
        if (right <= left) return;
        u.ctx.save();
        u.ctx.fillStyle = shade;
        u.ctx.fillRect(left, u.bbox.top, right - left, u.bbox.height);
        u.ctx.restore();
      }]
    }
  };
  var chart = new uPlot(opts, [t, s.mean].concat(s.layers), element);
  window.addEventListener("resize", function () { chart.setSize({ width: width(), height: chart.height }); });
  if (window.orvalisCharts) window.orvalisCharts.snow = chart;
  document.documentElement.setAttribute("data-snow", "drawn");
})();
