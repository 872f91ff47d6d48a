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

  // White or black, whichever reads better on the badge colour. One of them always reaches
  // 4.5 : 1 (the worse background still gives the square root of 21, about 4.58).
  function badgeText(background) {
    return contrast('#FFFFFF', background) >= contrast('#000000', background) ? '#FFFFFF'
      : '#000000';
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
        minutes: option.seconds !== undefined ? Math.round(option.seconds / 60) : null});
    }
    return rows;
  }

  // The summary line of an option: "2 tuyến · 17 trạm · đi bộ 150 m · khoảng 43 phút".
  function summary(option) {
    const parts = [];
    const rides = option.rides !== undefined ? option.rides
      : (option.legs || []).filter((l) => l.walk_m === undefined).length;
    parts.push(rides === 0 ? 'chỉ đi bộ' : rides + ' tuyến');
    const hops = option.stops_ridden !== undefined ? option.stops_ridden
      : (option.legs || []).reduce((n, l) => n + (l.stops ? l.stops.length - 1 : 0), 0);
    if (rides > 0) {
      parts.push(hops + ' trạm');
    }
    const walk = option.walk_m !== undefined ? option.walk_m
      : (option.legs || []).reduce((n, l) => n + (l.walk_m || 0), 0);
    if (walk > 0) {
      parts.push('đi bộ ' + walk + ' m');
    }
    if (option.seconds !== undefined) {
      parts.push('khoảng ' + Math.max(1, Math.round(option.seconds / 60)) + ' phút');
    }
    return parts.join(' · ');
  }

  exports.PALETTE = PALETTE;
  exports.routeColour = routeColour;
  exports.contrast = contrast;
  exports.badgeText = badgeText;
  exports.layoutStrip = layoutStrip;
  exports.summary = summary;
})(typeof module !== 'undefined' && module.exports ? module.exports
  : (window.NalvoStrip = {}));
