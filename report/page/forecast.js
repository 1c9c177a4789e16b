// The charts of the forecast and hindcast pages, drawn by uPlot from the
// data the program wrote into the page: of a forecast the fan chart over
// the observed past and the ensemble beside its references; of a hindcast
// the CRPS skill and the spread-skill ratio by lead, the rank histogram and
// the reliability diagrams. Each chart is drawn when its element is on the
// page.
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("report-data").textContent);
  var colours = {
    observed: "#111111",
    simulated: "#d62728",
    median: "#1f5fa8",
    outer: "#8fb4df",
    inner: "#4f86c6",
    raw: "#ff7f0e",     // the raw members' median beside the corrected ones
    climatology: "#2ca02c",
    persistence: "#9467bd",
    issue: "#e377c2",
    corrected: "#ff7f0e", // the corrected ensemble of a hindcast; the raw one is "ensemble"
    ensemble: "#1f5fa8",
    unity: "#9a9a9a",
    outerBand: "rgba(31, 95, 168, 0.14)",
    innerBand: "rgba(31, 95, 168, 0.28)"
  };
  var charts = {};

  function width(element) {
    return Math.max(320, Math.floor(element.clientWidth));
  }

  function number(v, digits) {
    return v == null || !isFinite(v) ? "-" : v.toFixed(digits);
  }

  function line(label, colour, extra) {
    var s = { label: label, stroke: colour, width: 1.5, points: { show: false },
              value: function (u, v) { return number(v, 3); } };
    for (var k in extra || {}) s[k] = extra[k];
    return s;
  }

  var dayFormat = uPlot.fmtDate("{YYYY}-{MM}-{DD}");
  function dateText(seconds) {
    return dayFormat(uPlot.tzDate(new Date(seconds * 1e3), "Etc/UTC"));
  }

  // The issue date: a vertical line at the first day forecast.
  function issueMark(t) {
    return {
      hooks: {
        draw: function (u) {
          var x = u.valToPos(t, "x", true);
          var box = u.bbox;
          if (x < box.left || x > box.left + box.width) return;
          var ctx = u.ctx;
          ctx.save();
          ctx.strokeStyle = colours.issue;
          ctx.lineWidth = 2 * devicePixelRatio;
          ctx.beginPath();
          ctx.moveTo(x, box.top);
          ctx.lineTo(x, box.top + box.height);
          ctx.stroke();
          ctx.fillStyle = colours.issue;
          ctx.font = Math.round(11 * devicePixelRatio) + "px sans-serif";
          ctx.fillText("issue " + dateText(t), x + 4 * devicePixelRatio, box.top + 12 * devicePixelRatio);
          ctx.restore();
        }
      }
    };
  }

  function fan(element) {
    var f = data.fan;
    var q = f.quantiles;
    var flowUnit = data.unit + " per day";
    var series = [
      { label: "date", value: function (u, v) { return v == null ? "-" : dateText(v); } },
      line("observed", colours.observed),
      line("model", colours.simulated),
      line("5 %", colours.outer, { width: 1 }),
      line("25 %", colours.inner, { width: 1 }),
      line("median", colours.median, { width: 2 }),
      line("75 %", colours.inner, { width: 1 }),
      line("95 %", colours.outer, { width: 1 })
    ];
    var columns = [f.t, f.observed, f.simulated, q[0], q[1], q[2], q[3], q[4]];
    if (data.corrected) {
      series.push(line("raw median", colours.raw, { dash: [5, 4] }));
      columns.push(f.raw_median);
    }
    var opts = {
      width: width(element),
      height: 360,
      tzDate: function (ts) { return uPlot.tzDate(new Date(ts * 1e3), "Etc/UTC"); },
      cursor: { drag: { x: true, y: false } },
      scales: { x: { time: true }, y: { range: function (u, min, max) { return [0, max > 0 ? max * 1.1 : 1]; } } },
      series: series,
      bands: [
        { series: [7, 3], fill: colours.outerBand },
        { series: [6, 4], fill: colours.innerBand }
      ],
      axes: [{}, { label: "flow (" + flowUnit + ")", size: 60 }],
      plugins: [issueMark(data.issue)]
    };
    return new uPlot(opts, columns, element);
  }

  function references(element) {
    var r = data.references;
    var e = r.ensemble;
    var c = r.climatology;
    var missing = r.lead.map(function () { return null; });
    var opts = {
      width: width(element),
      height: 300,
      cursor: { drag: { x: true, y: false } },
      scales: { x: { time: false }, y: { range: function (u, min, max) { return [0, max > 0 ? max * 1.1 : 1]; } } },
      series: [
        { label: "lead (days)", value: function (u, v) { return v == null ? "-" : String(v); } },
        line("ensemble 5 %", colours.outer, { width: 1 }),
        line("ensemble median", colours.ensemble, { width: 2 }),
        line("ensemble 95 %", colours.outer, { width: 1 }),
        line("climatology 5 %", colours.climatology, { width: 1, dash: [3, 3] }),
        line("climatology median", colours.climatology, { width: 2, dash: [6, 3] }),
        line("climatology 95 %", colours.climatology, { width: 1, dash: [3, 3] }),
        line("persistence", colours.persistence, { width: 2 })
      ],
      bands: [{ series: [3, 1], fill: colours.outerBand }],
      axes: [{ label: "lead (days)" }, { label: "flow (" + data.unit + " per day)", size: 60 }]
    };
    return new uPlot(opts, [r.lead, e[0], e[2], e[4], c ? c[0] : missing, c ? c[2] : missing, c ? c[4] : missing,
                            r.persistence], element);
  }

  // A chart by lead of the raw ensemble's series and, when corrected, the
  // corrected ensemble's, with a reference line at level.
  function byLead(element, label, raw, corrected, level) {
    var series = [{ label: "lead (days)", value: function (u, v) { return v == null ? "-" : String(v); } }];
    var columns = [data.lead];
    raw.forEach(function (s) { series.push(line(s[0], colours.ensemble, s[2])); columns.push(s[1]); });
    if (data.corrected)
      corrected.forEach(function (s) { series.push(line(s[0], colours.corrected, s[2])); columns.push(s[1]); });
    series.push(line(level[0], colours.unity, { width: 1, dash: [4, 4] }));
    columns.push(data.lead.map(function () { return level[1]; }));
    var opts = {
      width: width(element),
      height: 280,
      cursor: { drag: { x: true, y: false } },
      scales: { x: { time: false } },
      series: series,
      axes: [{ label: "lead (days)" }, { label: label, size: 60 }]
    };
    return new uPlot(opts, columns, element);
  }

  function skill(element) {
    var s = data.skill;
    return byLead(element, "CRPS skill",
      [["raw / climatology", s.raw_climatology, { width: 2 }], ["raw / persistence", s.raw_persistence, { width: 2, dash: [6, 3] }]],
      [["corrected / climatology", s.corrected_climatology, { width: 2 }],
       ["corrected / persistence", s.corrected_persistence, { width: 2, dash: [6, 3] }]],
      ["no skill", 0]);
  }

  function spread(element) {
    return byLead(element, "spread-skill ratio", [["raw", data.spread.raw, { width: 2 }]],
                  [["corrected", data.spread.corrected, { width: 2 }]], ["reliable", 1]);
  }

  function ranks(element) {
    var r = data.ranks;
    var series = [
      { label: "members below", value: function (u, v) { return v == null ? "-" : String(v); } },
      { label: "raw", stroke: colours.ensemble, fill: colours.ensemble, width: 0, points: { show: false },
        paths: uPlot.paths.bars({ size: [data.corrected ? 0.45 : 0.8, 40], align: data.corrected ? -1 : 0 }),
        value: function (u, v) { return number(v, 4); } }
    ];
    var columns = [r.rank, r.raw];
    if (data.corrected) {
      series.push({ label: "corrected", stroke: colours.corrected, fill: colours.corrected, width: 0,
                    points: { show: false }, paths: uPlot.paths.bars({ size: [0.45, 40], align: 1 }),
                    value: function (u, v) { return number(v, 4); } });
      columns.push(r.corrected);
    }
    series.push(line("flat", colours.unity, { width: 1, dash: [4, 4] }));
    columns.push(r.flat);
    var last = r.rank.length - 1;
    var opts = {
      width: width(element),
      height: 280,
      cursor: { drag: { x: false, y: false } },
      scales: { x: { time: false, range: [-0.5, last + 0.5] }, y: { range: function (u, min, max) { return [0, max > 0 ? max * 1.15 : 1]; } } },
      series: series,
      axes: [{ label: "members below the observation" }, { label: "share of the observations", size: 60 }]
    };
    return new uPlot(opts, columns, element);
  }

  function reliability(event) {
    return function (element) {
      var r = data.reliability[event];
      var point = function (label, colour) {
        return { label: label, stroke: colour, width: 1.5, spanGaps: true,
                 points: { show: true, size: 7, stroke: colour, fill: colour },
                 value: function (u, v) { return number(v, 3); } };
      };
      var series = [{ label: "forecast probability", value: function (u, v) { return number(v, 3); } },
                    point("raw", colours.ensemble)];
      var columns = [r.p, r.raw];
      if (data.corrected) {
        series.push(point("corrected", colours.corrected));
        columns.push(r.corrected);
      }
      series.push(line("diagonal", colours.unity, { width: 1, dash: [4, 4] }));
      columns.push(r.p);
      var opts = {
        width: width(element),
        height: 280,
        cursor: { drag: { x: false, y: false } },
        scales: { x: { time: false, range: [0, 1] }, y: { range: [0, 1] } },
        series: series,
        axes: [{ label: "forecast probability" }, { label: "observed frequency", size: 50 }]
      };
      return new uPlot(opts, columns, element);
    };
  }

  var builders = {
    fan: fan, references: references, skill: skill, spread: spread, ranks: ranks,
    "reliability-low": reliability("low"), "reliability-high": reliability("high")
  };
  Object.keys(builders).forEach(function (name) {
    var element = document.getElementById(name);
    if (element) charts[name] = builders[name](element);
  });
  window.addEventListener("resize", function () {
    Object.keys(charts).forEach(function (name) {
      var u = charts[name];
      u.setSize({ width: width(document.getElementById(name)), height: u.height });
    });
  });
  window.orvalisCharts = charts;
  window.orvalisColours = colours;
  document.documentElement.setAttribute("data-charts", "drawn");
})();
