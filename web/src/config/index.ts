/** The application's build-time settings (see readConfig for the variables and defaults). */
import { readConfig } from './readConfig';

export type { AppConfig, IdentityProviderConfig } from './readConfig';

export const config = readConfig(import.meta.env);
