// The trip strip: how a trip is laid out as a vertical strip, apart from how it is painted.
// layoutStrip() turns a planner option (or a find-trip trip) into a list of rows; the page
// paints each row with plain HTML. The rules (colours, rows, labels) are written down in
// docs/trip-strip.md so that the application draws the same strip.
'use strict';

(function (exports) {
  // Colours for routes: the application's (picture/Palette.h, whose tests check that this
  // list is the same), Paul Tol's "muted" set for people with any kind of colour-blindness,
  // without its two pale colours and with its teal a little darker, so that every one has a
  // contrast of at least 3 : 1 with white, as lines on a white page need; no grey, which is the
  // rest of the network on the map. A route keeps its colour: the number, modulo the length,
  // picks it.
  const PALETTE = ['#332288', '#41A291', '#117733', '#999933', '#CC6677', '#882255', '#AA4499'];

  function routeColour(number) {
    const n = PALETTE.length;
    return PALETTE[((Number(number) % n) + n) % n];
  }

  function luminance(hex) {
    const channel = (i) => {
      const c = parseInt(hex.slice(i, i + 2), 16) / 255;
      return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  }

  function contrast(a, b) {
    const la = luminance(a);
    const lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  }

  // Black or white, whichever reads better on the badge colour (black on a tie). One of them
  // always reaches 4.5 : 1 (the worst colour still gives the square root of 21, about 4.58).
  function badgeText(background) {
    return contrast('#000000', background) >= contrast('#FFFFFF', background) ? '#000000'
      : '#FFFFFF';
  }

  // Minutes as a traveller reads an estimate: to the nearest minute, at least 1 for anything
  // longer than nothing.
  function minutes(seconds) {
    return seconds <= 0 ? 0 : Math.max(1, Math.round(seconds / 60));
  }

  // Rows, top to bottom:
  //   {kind: 'ride', route, colour, text, board, alight, between: [names], stops}
  //       a segment in the route's colour with the route in a badge; board and alight stops
  //       bold; the stops in between as small dots (folded into a count until tapped);
  //       `stops` counts the stops ridden (hops), as the planner does.
  //   {kind: 'walk', metres, from, to}   a dotted segment with its metres
  //   {kind: 'change', at}               a ring with "Chuyển tuyến" where one ride follows
  //                                      another (after a walk, at the walk's end)
  //   {kind: 'end', at, minutes}         the last stop, with the estimated minutes
  // A leg is {route, from, to, stops: [names from boarding to alighting]} for a ride and
  // {walk_m, from, to} for a walk, as the planner's JSON gives them.
  function layoutStrip(option) {
    const rows = [];
    const legs = option.legs || [];
    let rides = 0;
    legs.forEach((leg) => {
      if (leg.walk_m !== undefined) {
        rows.push({kind: 'walk', metres: leg.walk_m, from: leg.from, to: leg.to});
        return;
      }
      if (rides > 0) {
        rows.push({kind: 'change', at: leg.from});
      }
      rides += 1;
      const stops = leg.stops && leg.stops.length ? leg.stops : [leg.from, leg.to];
      const colour = routeColour(leg.route);
      rows.push({
        kind: 'ride',
        route: leg.route,
        colour: colour,
        text: badgeText(colour),
        board: stops[0],
        alight: stops[stops.length - 1],
        between: stops.slice(1, -1),
        stops: stops.length - 1,
      });
    });
    if (legs.length) {
      const last = legs[legs.length - 1];
      rows.push({kind: 'end', at: last.to,
        minutes: option.seconds !== undefined ? minutes(option.seconds) : null});
    }
    return rows;
  }

  // The summary line of an option, as the application writes it:
  // "2 tuyến · 17 trạm · đi bộ 150 m · khoảng 43 phút", "Đi bộ 300 m · khoảng 5 phút".
  function summary(option) {
    const legs = option.legs || [];
    const rides = option.rides !== undefined ? option.rides
      : legs.filter((l) => l.walk_m === undefined).length;
    const hops = option.stops_ridden !== undefined ? option.stops_ridden
      : legs.reduce((n, l) => n + (l.stops ? l.stops.length - 1 : 0), 0);
    const walk = option.walk_m !== undefined ? option.walk_m
      : legs.reduce((n, l) => n + (l.walk_m || 0), 0);
    const seconds = option.seconds !== undefined ? option.seconds
      : 120 * hops + 300 * Math.max(0, rides - 1) + walk;
    let out = rides > 0 ? rides + ' tuyến · ' + hops + ' trạm' : 'Đi bộ ' + walk + ' m';
    if (rides > 0 && walk > 0) {
      out += ' · đi bộ ' + walk + ' m';
    }
    return out + ' · khoảng ' + minutes(seconds) + ' phút';
  }

  // The texts beside the strip's rows, as the application writes them.
  function rideDetail(hops) {
    return hops + ' trạm · khoảng ' + minutes(120 * hops) + ' phút';
  }
  function walkText(metres) {
    return 'Đi bộ ' + metres + ' m · ' + (metres === 0 ? 'cùng nơi'
      : 'khoảng ' + minutes(metres) + ' phút');
  }
  function changeText() {
    return 'Chuyển tuyến · khoảng ' + minutes(300) + ' phút';
  }
  function passedText(count, expanded) {
    return 'Qua ' + count + (expanded ? ' điểm dừng ▾' : ' điểm dừng ▸');
  }

  exports.PALETTE = PALETTE;
  exports.routeColour = routeColour;
  exports.contrast = contrast;
  exports.badgeText = badgeText;
  exports.layoutStrip = layoutStrip;
  exports.summary = summary;
  exports.minutes = minutes;
  exports.rideDetail = rideDetail;
  exports.walkText = walkText;
  exports.changeText = changeText;
  exports.passedText = passedText;
})(typeof module !== 'undefined' && module.exports ? module.exports
  : (window.NalvoStrip = {}));
