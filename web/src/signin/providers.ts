/**
 * The four sign-in providers: their names, the identity provider's documented ids, and the
 * settings their popup or redirect runs with.
 */
import type { SignInProvider } from '../bridge/commands';
import type { ProviderRequest } from '../session/slotClient';

export type { SignInProvider };

export const PROVIDERS: readonly SignInProvider[] = ['google', 'apple', 'microsoft', 'github'];

export const isProvider = (value: unknown): value is SignInProvider => PROVIDERS.includes(value as SignInProvider);

export const PROVIDER_LABEL: Record<SignInProvider, string> = {
  google: 'Google',
  apple: 'Apple',
  microsoft: 'Microsoft',
  github: 'GitHub',
};

/** The identity provider's documented provider ids. */
export const PROVIDER_ID: Record<SignInProvider, string> = {
  google: 'google.com',
  apple: 'apple.com',
  microsoft: 'microsoft.com',
  github: 'github.com',
};

/** A way an email can sign in: one of the providers, or an email link. */
export type SignInMethod = SignInProvider | 'email';

export const methodLabel = (method: SignInMethod): string => (method === 'email' ? 'Email' : PROVIDER_LABEL[method]);

/**
 * The buttons an email that already has an account is offered, from the identity provider's
 * method ids; with none known, email and Google (the most common way in).
 */
export function methodsOf(providerIds: readonly string[]): SignInMethod[] {
  const methods: SignInMethod[] = [];
  for (const id of providerIds) {
    const method: SignInMethod | undefined =
      id === 'password' || id === 'emailLink' ? 'email' : PROVIDERS.find((p) => PROVIDER_ID[p] === id);
    if (method && !methods.includes(method)) methods.push(method);
  }
  return methods.length > 0 ? methods : ['email', 'google'];
}

export interface ProviderHints {
  /** An email the user is expected to sign in with. */
  hint?: string | null;
  /** The user is picking one of several accounts (adding another one, or trying again). */
  choosing?: boolean;
}

export function providerSettings(provider: SignInProvider, { hint, choosing = false }: ProviderHints = {}): ProviderRequest {
  const parameters: Record<string, string> = {};
  switch (provider) {
    case 'google':
      if (hint) parameters.login_hint = hint;
      if (choosing) parameters.prompt = 'select_account';
      return { providerId: PROVIDER_ID.google, scopes: [], parameters };
    case 'github':
      if (hint) parameters.login = hint;
      if (choosing) parameters.prompt = 'select_account';
      return { providerId: PROVIDER_ID.github, scopes: [], parameters };
    case 'microsoft':
      if (hint) parameters.login_hint = hint;
      parameters.prompt = 'select_account';
      return { providerId: PROVIDER_ID.microsoft, scopes: ['User.Read'], parameters };
    case 'apple':
      return { providerId: PROVIDER_ID.apple, scopes: ['email', 'name'], parameters };
  }
}
