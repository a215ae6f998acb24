// The people picker's rules: whom a search offers (never the user, the people chosen or those in
// the chat already), what the choice makes (direct message, group, people to add) and the keys.
import { describe, expect, it } from 'vitest';
import {
  addMembersRequest, CHOOSE_SOMEONE, defaultGroupName, GROUP_NAME_TOO_LONG, matchRank, MAX_PEOPLE_PER_REQUEST, movedActive,
  newChatRequest, offeredPeople, startLabel, TOO_MANY_PEOPLE, type OfferInput, type PickerPerson,
} from './peoplePicker';

const person = (id: string, name: string): PickerPerson => ({ id, name, avatar_url: null });
const ADA = person('u-ada', 'Ada Lovell');
const BEN = person('u-ben', 'Ben Okafor');
const CLEO = person('u-cleo', 'Cleo Marsh');
const DEV = person('u-dev', 'Dev Raman');
const ZOE = person('u-zoe', 'Zoë Benning');
const PEOPLE = [DEV, ZOE, BEN, ADA, CLEO];

describe('whom a search offers', () => {
  const base: OfferInput = { me: 'u-ada', chosen: [], query: '' };
  it.each<[string, Partial<OfferInput>, PickerPerson[], string[]]>([
    ['everyone but me, by name, for an empty query', {}, PEOPLE, ['u-ben', 'u-cleo', 'u-dev', 'u-zoe']],
    ['me left out whatever the case of my id', { me: 'U-ADA' }, PEOPLE, ['u-ben', 'u-cleo', 'u-dev', 'u-zoe']],
    ['a first-name prefix', { query: 'cl' }, PEOPLE, ['u-cleo']],
    ['a last-name prefix', { query: 'oka' }, PEOPLE, ['u-ben']],
    ['names starting with the query before names with a later word matching', { query: 'ben' }, PEOPLE, ['u-ben', 'u-zoe']],
    ['every query word must start a word of the name', { query: 'ben ok' }, PEOPLE, ['u-ben']],
    ['case and accents ignored both ways', { query: 'ZOE' }, PEOPLE, ['u-zoe']],
    ['a query inside a word matches nothing', { query: 'afor' }, PEOPLE, []],
    ['surrounding spaces ignored', { query: '  dev  ' }, PEOPLE, ['u-dev']],
    ['people chosen already are not offered again', { chosen: [BEN, CLEO] }, PEOPLE, ['u-dev', 'u-zoe']],
    ['members of the chat are not offered when adding', { exclude: ['u-ben', 'U-DEV'] }, PEOPLE, ['u-cleo', 'u-zoe']],
    ['a person listed twice is offered once', {}, [BEN, BEN, CLEO], ['u-ben', 'u-cleo']],
    ['nobody left to offer', { exclude: ['u-ben', 'u-cleo', 'u-dev', 'u-zoe'] }, PEOPLE, []],
  ])('%s', (_, input, people, ids) => {
    expect(offeredPeople(people, { ...base, ...input }).map((p) => p.id)).toEqual(ids);
  });

  it.each<[string, string, number | null]>([
    ['Ben Okafor', 'Ben O', 0],
    ['Ben Okafor', 'okafor', 1],
    ['Ben Okafor', 'okafor ben', 1],
    ['Ben Okafor', 'bn', null],
    ['Mary-Jane Watson', 'jane', 1],
    ['Anything', '', 1],
  ])('%s for %j ranks %s', (name, query, rank) => {
    expect(matchRank(name, query)).toBe(rank);
  });
});

describe('what the choice makes', () => {
  it.each<[string, PickerPerson[], string, ReturnType<typeof newChatRequest>]>([
    ['nobody: nothing to start', [], 'Team', { ok: false, reason: CHOOSE_SOMEONE }],
    ['one person: a direct message', [BEN], '', { ok: true, value: { kind: 'direct', member_ids: ['u-ben'] } }],
    ['one person with a name typed earlier: still a direct message', [BEN], 'Budget', { ok: true, value: { kind: 'direct', member_ids: ['u-ben'] } }],
    ['two people: a group named after them', [BEN, CLEO], '  ', { ok: true, value: { kind: 'group', name: 'Ben and Cleo', member_ids: ['u-ben', 'u-cleo'] } }],
    ['a group with the name typed, trimmed', [BEN, CLEO, DEV], '  Launch crew ', { ok: true, value: { kind: 'group', name: 'Launch crew', member_ids: ['u-ben', 'u-cleo', 'u-dev'] } }],
    ['a name longer than the service keeps', [BEN, CLEO], 'x'.repeat(101), { ok: false, reason: GROUP_NAME_TOO_LONG }],
  ])('%s', (_, chosen, name, outcome) => {
    expect(newChatRequest(chosen, name)).toEqual(outcome);
  });

  it('refuses more people than one request may carry', () => {
    const many = Array.from({ length: MAX_PEOPLE_PER_REQUEST + 1 }, (_, i) => person(`u-${i}`, `Person ${i}`));
    expect(newChatRequest(many, 'Everyone')).toEqual({ ok: false, reason: TOO_MANY_PEOPLE });
    expect(addMembersRequest(many)).toEqual({ ok: false, reason: TOO_MANY_PEOPLE });
    expect(newChatRequest(many.slice(1), '')).toMatchObject({ ok: true, value: { kind: 'group', member_ids: many.slice(1).map((p) => p.id) } });
  });

  it.each<[PickerPerson[], string]>([
    [[BEN], 'Ben'],
    [[BEN, CLEO, DEV], 'Ben, Cleo and Dev'],
    [[BEN, CLEO, DEV, ZOE], 'Ben, Cleo, Dev and 1 other'],
    [[BEN, CLEO, DEV, ZOE, ADA], 'Ben, Cleo, Dev and 2 others'],
    [[person('u-x', '   ')], 'Someone'],
  ])('a group of %j is called %j', (chosen, name) => {
    expect(defaultGroupName(chosen)).toBe(name);
  });

  it('adds the people chosen, and needs at least one', () => {
    expect(addMembersRequest([CLEO, DEV])).toEqual({ ok: true, value: { add: ['u-cleo', 'u-dev'] } });
    expect(addMembersRequest([])).toEqual({ ok: false, reason: CHOOSE_SOMEONE });
  });

  it.each([[0, 'Start chat'], [1, 'Open direct message'], [2, 'Create group'], [7, 'Create group']])('%i chosen: %s', (count, label) => {
    expect(startLabel(count)).toBe(label);
  });
});

describe('moving through the offered people', () => {
  it.each<[number, number, string, number | null]>([
    [-1, 3, 'ArrowDown', 0],
    [0, 3, 'ArrowDown', 1],
    [2, 3, 'ArrowDown', 0],
    [-1, 3, 'ArrowUp', 2],
    [0, 3, 'ArrowUp', 2],
    [2, 3, 'ArrowUp', 1],
    [1, 3, 'Home', null],
    [1, 3, 'a', null],
    [-1, 0, 'ArrowDown', -1],
    [-1, 0, 'Enter', null],
  ])('from %i of %i, %s goes to %s', (current, count, key, next) => {
    expect(movedActive(current, count, key)).toBe(next);
  });
});
