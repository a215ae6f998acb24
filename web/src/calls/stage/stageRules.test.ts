import { describe, expect, it } from 'vitest';
import { aPerson as person, showing } from './testing/people';
import { agendaLeft, agendaPoints, badgeCount, chooseView, focusIdentity, gridPlan, isVoiceStyle, lastRemoteSpeaker } from './stageRules';

const me = (extra: Parameters<typeof person>[1] = {}) => person('me', { local: true, ...extra });

describe('grid layout', () => {
  it.each([
    // count, width, height, wide, columns, tile width, square, scrolls
    ['six tiles fit two columns (three would be 325 px)', 6, 1000, 600, true, 2, 340, false, false],
    ['thirty narrow tiles scroll in three columns', 30, 400, 500, false, 3, 124, false, true],
    ['a tall area makes square tiles', 30, 400, 900, false, 3, 124, true, true],
    ['one tile in a wide area fills the height at 16:9', 1, 1600, 900, true, 1, 1599, false, false],
    ['a tall area stacks two square tiles', 2, 400, 1000, true, 1, 399, true, false],
    ['wide minimum: 180 px columns when the best fit is smaller', 40, 1000, 300, true, 5, 189, false, true],
  ])('%s', (_name, count, width, height, wide, columns, tileWidth, square, scrolls) => {
    const plan = gridPlan(count, width, height, wide);
    expect(plan).toEqual({ columns, tileWidth, ratio: square ? 1 : 16 / 9, scrolls });
  });

  it.each([
    [0, 800, 600],
    [3, 0, 600],
    [3, 800, 0],
  ])('no tiles or no area: one column of width 0 (%i tiles in %i x %i)', (count, width, height) => {
    expect(gridPlan(count, width, height, true)).toMatchObject({ columns: 1, tileWidth: 0, scrolls: false });
  });
});

describe('focus participant', () => {
  const three = [me(), person('ada'), person('ben')];
  it.each([
    ['the pin wins in any layout', { people: three, pinned: 'ben', layout: 'grid' as const, lastSpeaker: 'ada' }, 'ben'],
    ['a pin on someone who left counts for nothing', { people: three, pinned: 'zed', layout: 'grid' as const, lastSpeaker: null }, null],
    ['grid without a pin has no focus', { people: three, pinned: null, layout: 'grid' as const, lastSpeaker: 'ada' }, null],
    ['speaker layout: the last remote speaker', { people: three, pinned: null, layout: 'speaker' as const, lastSpeaker: 'ben' }, 'ben'],
    ['speaker layout without a speaker: the first remote', { people: three, pinned: null, layout: 'speaker' as const, lastSpeaker: null }, 'ada'],
    ['speaker layout alone: nobody', { people: [me()], pinned: null, layout: 'speaker' as const, lastSpeaker: null }, null],
    ['a screen share takes the middle from the speaker', { people: [me(), person('ada', { screen: showing }), person('ben')], pinned: null, layout: 'speaker' as const, lastSpeaker: 'ben' }, null],
    ['a speaker who left falls back to the first remote', { people: three, pinned: null, layout: 'speaker' as const, lastSpeaker: 'gone' }, 'ada'],
  ])('%s', (_name, input, expected) => {
    expect(focusIdentity(input)).toBe(expected);
  });

  it('remembers the last remote speaker while nobody speaks, and never picks the local one', () => {
    expect(lastRemoteSpeaker([me({ speaking: true }), person('ada')], 'ben')).toBe('ben');
    expect(lastRemoteSpeaker([me({ speaking: true }), person('ada', { speaking: true })], 'ben')).toBe('ada');
  });
});

describe('view choice', () => {
  const live = { dialing: false, live: true, voice: false, focus: null };
  it.each([
    ['one-to-one with only the local camera: the other face', { ...live, people: [me({ cam: showing }), person('ada')] }, 'faces'],
    ['not live yet', { ...live, live: false, people: [me(), person('ada', { cam: showing })] }, 'faces'],
    ['while dialing', { ...live, dialing: true, people: [me(), person('ada', { cam: showing })] }, 'faces'],
    ['three people, local camera on: grid', { ...live, people: [me({ cam: showing }), person('ada'), person('ben')] }, 'grid'],
    ['three people, no camera: faces', { ...live, people: [me(), person('ada'), person('ben')] }, 'faces'],
    ['a voice call with local camera and three people: faces', { ...live, voice: true, people: [me({ cam: showing }), person('ada'), person('ben')] }, 'faces'],
    ['a remote camera: grid', { ...live, people: [me(), person('ada', { cam: showing })] }, 'grid'],
    ['a remote screen: spotlight', { ...live, people: [me(), person('ada', { screen: showing })] }, 'spotlight'],
    ['a focus person with cameras: spotlight', { ...live, focus: 'ada', people: [me(), person('ada', { cam: showing }), person('ben')] }, 'spotlight'],
  ])('%s', (_name, input, expected) => {
    expect(chooseView(input)).toBe(expected);
  });

  it('voice style ends as soon as anyone shows a camera or a screen', () => {
    expect(isVoiceStyle(true, [me(), person('ada')])).toBe(true);
    expect(isVoiceStyle(true, [me(), person('ada', { screen: showing })])).toBe(false);
    expect(isVoiceStyle(false, [me(), person('ada')])).toBe(false);
  });
});

describe('counts and agenda', () => {
  it.each([
    [0, '0'],
    [99, '99'],
    [100, '99+'],
  ])('unread %i reads %s', (count, text) => {
    expect(badgeCount(count)).toBe(text);
  });

  it('takes the list marks off the agenda lines and drops empty ones', () => {
    expect(agendaPoints('- Intro\n\n* Budget \n• Hiring\n1. Roadmap\n2) Q&A\n   \nPlain line')).toEqual([
      'Intro',
      'Budget',
      'Hiring',
      'Roadmap',
      'Q&A',
      'Plain line',
    ]);
  });

  it.each([
    [3, 0, null],
    [3, 1, '2 left'],
    [3, 3, null],
  ])('%i points with %i ticked: %s', (total, ticked, text) => {
    expect(agendaLeft(total, ticked)).toBe(text);
  });
});
