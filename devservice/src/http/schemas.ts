/**
 * Schema pieces the routes share. Each is a literal (`as const`), so the type provider reads the
 * request's types from the same schema that validates it.
 */
export const UUID_PATTERN = '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$';
export const uuid = { type: 'string', pattern: UUID_PATTERN } as const;

const pathName = { type: 'string', minLength: 1, maxLength: 200 } as const;
export const idParams = { type: 'object', required: ['id'], properties: { id: pathName } } as const;
export const refParams = { type: 'object', required: ['ref'], properties: { ref: pathName } } as const;

/** `?scope=`: the workspace's main area or one of its Spaces. */
export const scopeQuery = { type: 'object', properties: { scope: { type: 'string', minLength: 1, maxLength: 100 } } } as const;

/** A whole number in a query string. */
export const seqText = { type: 'string', pattern: '^[0-9]{1,15}$' } as const;
