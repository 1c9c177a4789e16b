// The report's charts, drawn by uPlot from the data the program wrote into
// the page: the hydrograph with rainfall from the top, the flow duration
// curves, the mean monthly regime and simulated against observed flow.
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("report-data").textContent);
  var colours = {
    observed: "#111111",
    simulated: "#d62728",
    rainfall: "#4a90d9",
    pe: "#2ca02c",
    unity: "#9a9a9a",
    warmup: "rgba(120, 120, 120, 0.13)"
  };
  var unit = data.unit;
  var flowUnit = unit + " per step";
  var charts = {};

  function width(element) {
    return Math.max(320, Math.floor(element.clientWidth));
  }

  function number(v, digits) {
    return v == null || !isFinite(v) ? "-" : v.toFixed(digits);
  }

  function finiteMax(values) {
    var m = -Infinity;
    for (var i = 0; i < values.length; i++) {
      var v = values[i];
      if (v != null && v > m) m = v;
    }
    return m;
  }

  // Zoom with the wheel around the pointer, pan with Shift and drag or the
  // arrow keys, within the range of the data.
  function zoomAndPan(first, last) {
    function clamp(min, max) {
      var span = max - min;
      var whole = last - first;
      if (span >= whole) return [first, last];
      if (min < first) { min = first; max = first + span; }
      if (max > last) { max = last; min = last - span; }
      return [min, max];
    }
    function setX(u, min, max) {
      var r = clamp(min, max);
      u.setScale("x", { min: r[0], max: r[1] });
    }
    return {
      hooks: {
        ready: function (u) {
          var over = u.over;
          over.addEventListener("wheel", function (e) {
            e.preventDefault();
            var min = u.scales.x.min, max = u.scales.x.max;
            var at = u.posToVal(e.offsetX, "x");
            var factor = e.deltaY < 0 ? 0.8 : 1.25;
            var span = Math.max((max - min) * factor, (last - first) / 1e6);
            var share = (at - min) / (max - min);
            setX(u, at - share * span, at - share * span + span);
          }, { passive: false });
          over.addEventListener("mousedown", function (e) {
            if (!e.shiftKey) return;
            e.stopPropagation();
            e.preventDefault();
            var x0 = e.clientX, min0 = u.scales.x.min, max0 = u.scales.x.max;
            var perPixel = (max0 - min0) / u.over.clientWidth;
            function move(m) {
              var shift = (x0 - m.clientX) * perPixel;
              setX(u, min0 + shift, max0 + shift);
            }
            function up() {
              document.removeEventListener("mousemove", move);
              document.removeEventListener("mouseup", up);
            }
            document.addEventListener("mousemove", move);
            document.addEventListener("mouseup", up);
          }, true);
          u.root.tabIndex = 0;
          u.root.addEventListener("keydown", function (e) {
            var min = u.scales.x.min, max = u.scales.x.max, span = max - min;
            if (e.key === "ArrowLeft") setX(u, min - span / 5, max - span / 5);
            else if (e.key === "ArrowRight") setX(u, min + span / 5, max + span / 5);
            else if (e.key === "+" || e.key === "=") setX(u, min + span / 4, max - span / 4);
            else if (e.key === "-") setX(u, min - span / 2, max + span / 2);
            else return;
            e.preventDefault();
          });
        }
      }
    };
  }

  // The warm-up shaded under the series.
  function warmupShade(range, stepSeconds) {
    return {
      hooks: {
        drawClear: function (u) {
          if (!range) return;
          var left = u.valToPos(range[0], "x", true);
          var right = u.valToPos(range[1] + stepSeconds, "x", true);
          var box = u.bbox;
          left = Math.max(left, box.left);
          right = Math.min(right, box.left + box.width);
          if (right <= left) return;
          var ctx = u.ctx;
          ctx.save();
          ctx.fillStyle = colours.warmup;
          ctx.fillRect(left, box.top, right - left, box.height);
          ctx.fillStyle = "#666";
          ctx.font = Math.round(11 * devicePixelRatio) + "px sans-serif";
          if (right - left > 60 * devicePixelRatio)
            ctx.fillText("warm-up", left + 4 * devicePixelRatio, box.top + box.height - 6 * devicePixelRatio);
          ctx.restore();
        }
      }
    };
  }

  // A time as the input wrote it: the day, and the hour below a daily step.
  var dayFormat = uPlot.fmtDate("{YYYY}-{MM}-{DD}");
  var minuteFormat = uPlot.fmtDate("{YYYY}-{MM}-{DD} {HH}:{mm}");
  function dateText(seconds) {
    var d = uPlot.tzDate(new Date(seconds * 1e3), "Etc/UTC");
    return data.stepHours >= 24 && d.getHours() === 0 && d.getMinutes() === 0 ? dayFormat(d) : minuteFormat(d);
  }

  function hydrograph(element) {
    var h = data.hydrograph;
    var t = h.t;
    var stepSeconds = data.stepHours * 3600;
    var first = t[0], last = t[t.length - 1];
    if (last <= first) last = first + stepSeconds;
    var warmupEnd = h.warmup ? h.warmup[1] : -Infinity;
    // The highest flow in view after the warm-up, which the flow axis
    // spans: the flows the model gives while it warms up from its fill
    // fractions may be far above those of the run.
    function shownFlowMax(u) {
      var from = u.scales.x.min == null ? first : u.scales.x.min;
      var to = u.scales.x.max == null ? last : u.scales.x.max;
      if (to > warmupEnd && from <= warmupEnd) from = warmupEnd + 1;
      var lo = 0, hi = t.length;
      while (lo < hi) { var mid = (lo + hi) >> 1; if (t[mid] < from) lo = mid + 1; else hi = mid; }
      var m = -Infinity;
      for (var i = lo; i < t.length && t[i] <= to; i++) {
        var o = h.observed[i], q = h.simulated[i];
        if (o != null && o > m) m = o;
        if (q != null && q > m) m = q;
      }
      return m;
    }
    var rainMax = finiteMax(h.rainfall);
    var opts = {
      width: width(element),
      height: 380,
      tzDate: function (ts) { return uPlot.tzDate(new Date(ts * 1e3), "Etc/UTC"); },
      cursor: { drag: { x: true, y: false }, points: { size: 6 } },
      scales: {
        x: { time: true, min: first, max: last },
        flow: { range: function (u, min, max) { var m = shownFlowMax(u); return [0, (m > 0 ? m : max > 0 ? max : 1) * 1.55]; } },
        rain: { dir: -1, range: function (u, min, max) { return [0, (max > 0 ? max : rainMax > 0 ? rainMax : 1) * 3]; } }
      },
      series: [
        { label: "date", value: function (u, v) { return v == null ? "-" : dateText(v); } },
        {
          label: "rainfall", scale: "rain", stroke: colours.rainfall, fill: colours.rainfall,
          width: 0, paths: uPlot.paths.bars({ size: [1, 24], align: 1 }), points: { show: false },
          value: function (u, v) { return number(v, 2); }
        },
        {
          label: data.labels.observed, scale: "flow", stroke: colours.observed, width: 1.5,
          points: { show: false }, value: function (u, v) { return number(v, 3); }
        },
        {
          label: data.labels.simulated, scale: "flow", stroke: colours.simulated, width: 1.5,
          points: { show: false }, value: function (u, v) { return number(v, 3); }
        }
      ],
      axes: [
        {},
        { scale: "flow", label: "flow (" + flowUnit + ")", size: 60 },
        { scale: "rain", side: 1, label: "rainfall (" + flowUnit + ")", grid: { show: false }, size: 60 }
      ],
      plugins: [warmupShade(h.warmup, stepSeconds), zoomAndPan(first, last)]
    };
    return new uPlot(opts, [t, h.rainfall, h.observed, h.simulated], element);
  }

  function duration(element) {
    var d = data.duration;
    var percent = d.exceedance.map(function (p) { return p * 100; });
    var opts = {
      width: width(element),
      height: 300,
      cursor: { drag: { x: true, y: false } },
      scales: { x: { time: false, range: [0, 100] }, y: { distr: 3, log: 10 } },
      series: [
        { label: "exceeded (%)", value: function (u, v) { return number(v, 1); } },
        { label: data.labels.observed, stroke: colours.observed, width: 1.5, points: { show: false },
          value: function (u, v) { return number(v, 3); } },
        { label: data.labels.simulated, stroke: colours.simulated, width: 1.5, points: { show: false },
          value: function (u, v) { return number(v, 3); } }
      ],
      axes: [
        { label: "share of steps the flow is exceeded (%)" },
        { label: "flow (" + flowUnit + ")", size: 60 }
      ]
    };
    return new uPlot(opts, [percent, d.observed, d.simulated], element);
  }

  function regime(element) {
    var r = data.regime;
    var months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
    var x = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];
    function line(label, colour, values) {
      return { label: label, stroke: colour, width: 2, points: { show: true, size: 5, fill: colour },
               value: function (u, v) { return number(v, 2); } };
    }
    var opts = {
      width: width(element),
      height: 300,
      cursor: { drag: { x: false, y: false } },
      scales: { x: { time: false, range: [0.5, 12.5] }, y: { range: function (u, min, max) { return [0, max > 0 ? max * 1.1 : 1]; } } },
      series: [
        { label: "month", value: function (u, v) { return v == null ? "-" : months[v - 1]; } },
        { label: "rainfall", stroke: colours.rainfall, fill: colours.rainfall, width: 0,
          paths: uPlot.paths.bars({ size: [0.6, 60] }), points: { show: false },
          value: function (u, v) { return number(v, 2); } },
        line("PE", colours.pe),
        line(data.labels.observed, colours.observed),
        line(data.labels.simulated, colours.simulated)
      ],
      axes: [
        { splits: function () { return x; }, values: function (u, splits) { return splits.map(function (v) { return months[v - 1] || ""; }); } },
        { label: unit + " per day", size: 50 }
      ]
    };
    return new uPlot(opts, [x, r.rainfall, r.pe, r.observed, r.simulated], element);
  }

  function scatter(element) {
    var s = data.scatter;
    var opts = {
      width: width(element),
      height: 320,
      cursor: { drag: { x: true, y: true, uni: 20 } },
      scales: { x: { time: false, distr: 3, log: 10 }, y: { distr: 3, log: 10 } },
      series: [
        { label: data.labels.observed, value: function (u, v) { return number(v, 3); } },
        { label: data.labels.simulated, stroke: colours.simulated, fill: colours.simulated, paths: function () { return null; },
          points: { show: true, size: 3, stroke: colours.simulated, fill: colours.simulated, width: 0 },
          value: function (u, v) { return number(v, 3); } },
        { label: "1:1", stroke: colours.unity, width: 1, dash: [4, 4], points: { show: false } }
      ],
      axes: [
        { label: data.labels.observed + " (" + flowUnit + ")" },
        { label: data.labels.simulated + " (" + flowUnit + ")", size: 60 }
      ]
    };
    return new uPlot(opts, [s.observed, s.simulated, s.observed], element);
  }

  var builders = { hydrograph: hydrograph, duration: duration, regime: regime, scatter: scatter };
  Object.keys(builders).forEach(function (name) {
    var element = document.getElementById(name);
    charts[name] = builders[name](element);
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
